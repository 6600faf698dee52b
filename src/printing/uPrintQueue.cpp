/*
 * Sends a finished PDF to a CUPS queue over the default connection. SubmitPdfJob looks the queue
 * up, creates a job, streams the bytes as its single document, and then asks the scheduler through
 * jobState whether the job is still alive. The steps must run in that order, since each one relies
 * on the request or job id the previous one opened. A failure after creation cancels the job, and
 * the reason is handed back as text.
 */
#include "uPrintQueue.h"

#include <cups/cups.h>

#include <QStringList>

#include <cstring>
#include <iterator>

namespace {

QString lastCupsError() {
    // A null or empty message falls back to the standard text of the last IPP status, so the user
    // is given some reason.
    const QString text = QString::fromUtf8(cupsLastErrorString());
    return text.isEmpty() ? QString::fromUtf8(ippErrorString(cupsLastError())) : text;
}

// The job's state as the scheduler reports it, with its reasons; false when it
// cannot be asked (the document was taken all the same).
bool jobState(const QByteArray& queue, int job, ipp_jstate_t* state, QString* reasons) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    // The queue name is percent-encoded while the URI is built, so a space or a non-ASCII letter
    // in it cannot break the address.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const wanted[] = {"job-state", "job-state-reasons",
                                         "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    // cupsDoRequest frees the request itself, whether or not a response comes; the response is
    // ours to free with ippDelete.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return false;
    bool known = false;
    // state is written only when the attribute is there, so otherwise the caller's starting value
    // stands.
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
        *state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
        known = true;
    }
    // The printer's own message goes first, then the reason keywords except "none". A message
    // "Filter failed" with the reason "aborted-by-system" gives "Filter failed,
    // aborted-by-system".
    QStringList why;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
        if (const char* s = ippGetString(a, 0, nullptr); s && *s)
            why << QString::fromUtf8(s);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const char* s = ippGetString(a, i, nullptr); s && strcmp(s, "none") != 0)
                why << QString::fromUtf8(s);
    *reasons = why.join(QStringLiteral(", "));
    ippDelete(response);
    return known;
}

} // namespace

bool SubmitPdfJob(const QString& queue, const QString& title, const QByteArray& pdf, int* job,
                  QString* error) {
    // These byte arrays own the UTF-8 text whose pointers go to CUPS below, so they must live
    // until the last call.
    const QByteArray name = queue.toUtf8();
    const QByteArray docName = title.toUtf8();
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // An unknown queue is told as such, not by the failure of the job request.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return fail(lastCupsError());
    // The lookup serves only to prove that the queue exists; its result is owned here and freed at
    // once.
    cupsFreeDests(1, dest);
    const int id =
        cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), docName.constData(), 0, nullptr);
    if (id <= 0)
        return fail(lastCupsError());
    // A job the queue created but did not get whole is cancelled, not left to print a part.
    const auto abandon = [&] {
        // The reason is read before cancelling, because the cancel request replaces the last CUPS
        // error.
        const QString why = lastCupsError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0);
        return fail(why);
    };
    // The final 1 marks this as the job's last document, so the scheduler does not wait for
    // another.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), id, docName.constData(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        return abandon();
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) !=
        HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        return abandon();
    }
    // IPP success statuses are the lowest values, up to this one; a greater value is an error.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return abandon();
    // Taken; a job the scheduler has already aborted or cancelled will not print.
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    QString reasons;
    // When the state cannot be asked, the job still counts as taken. A job found aborted or
    // cancelled has already ended, so it is reported without another cancel.
    if (jobState(name, id, &state, &reasons) &&
        (state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED))
        return fail(reasons.isEmpty() ? QString::fromUtf8(ippEnumString("job-state", state))
                                      : reasons);
    if (job)
        *job = id;
    return true;
}
