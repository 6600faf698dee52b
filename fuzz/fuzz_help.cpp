// The help page's bounds: the scan that decides whether a page may be laid out must
// take any bytes, refuse every page past the size bound, and count nothing inside a
// comment.
#include "FuzzSupport.h"

#include "uHelp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray html = fuzz::Bytes(data, size);
    const bool fits = HelpPageFits(html);
    if (html.size() > THelpBounds::kBytes)
        FUZZ_CHECK(!fits);
    // Commented out whole, the page holds no element at all.
    const QByteArray commented = "<!--" + html + "-->";
    if (!html.contains("-->") && commented.size() <= THelpBounds::kBytes)
        FUZZ_CHECK(HelpPageFits(commented));
    // An end tag of an element that does not nest, put before it, changes nothing.
    const QByteArray more = "</p>" + html;
    if (more.size() <= THelpBounds::kBytes)
        FUZZ_CHECK(HelpPageFits(more) == fits);
    return 0;
}
