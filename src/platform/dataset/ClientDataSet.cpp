/*
 * Holds a table as columns and shows it through a sorted order with a current row. Cells stay in
 * storage order in cols_, while order_ maps record numbers to storage rows, so sorting moves only
 * numbers. A TTableLoader gathers the rows, either directly or through a TLoadWorker that fills
 * the columns and sorts on its own thread, and Open takes over the columns and, if it fits, the
 * order. Changes to the set of rows are bracketed by beforeReset and afterReset, and cursor moves
 * report through scrolled, which holds the notice back while controls are disabled or a bulk
 * change is open.
 */
#include "ClientDataSet.h"

#include <QLocale>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

namespace {
// Made on first use, and returned by reference so that SetFallbackCollationLocale can replace it.
QLocale& fallbackCollationLocale() {
    static QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

QCollator makeCollator(const QLocale& locale) {
    QCollator c(locale);
    c.setCaseSensitivity(Qt::CaseSensitive);
    c.setNumericMode(false);
    return c;
}
} // namespace

void SetFallbackCollationLocale(const QLocale& locale) {
    fallbackCollationLocale() = locale;
}

QLocale CollationLocale() {
    const QLocale locale;
    // The C locale has no language to collate by, so the fallback stands in for it; another
    // default locale is used as it is.
    return locale.language() == QLocale::C ? fallbackCollationLocale() : locale;
}

TClientDataSet::TClientDataSet() : collator_(makeCollator(CollationLocale())) {}

int TClientDataSet::FieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TClientDataSet::less(const QVariant& a, const QVariant& b) const {
    // Nulls first, then strings by the locale's case-sensitive collation; other
    // values by their natural order.
    if (a.isNull() != b.isNull())
        return a.isNull();
    // Both are null here, and a strict ordering must answer false for equals.
    if (a.isNull())
        return false;
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const int c = collator_.compare(a.toString(), b.toString());
        // Texts that collate alike are told apart by code points, as in rebuildOrder and the
        // worker, so all three agree on one order.
        return c != 0 ? c < 0 : a.toString() < b.toString();
    }
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

// The order a loader made, for the column and under the locale it made it.
struct TClientDataSet::MadeOrder {
    int col = -1;
    QLocale locale;
    std::vector<int> order;
};

// Sorts from storage order with a stable sort, so rows with equal keys stay in order of arrival.
// The cursor is not adjusted: callers must set recNo_ afterwards. made may be null; if its order
// fits, it is moved out rather than copied.
void TClientDataSet::rebuildOrder(MadeOrder* made) {
    order_.resize(count_);
    std::iota(order_.begin(), order_.end(), 0);
    // An index name that matches no field gives -1 and leaves the rows in storage order; FindKey
    // then falls back to Locate.
    indexCol_ = indexField_.isEmpty() ? -1 : FieldIndex(indexField_);
    if (indexCol_ < 0 || indexCol_ >= static_cast<int>(cols_.size()))
        return;
    // The order and every look-up over it use one collator; a changed locale
    // takes effect with the next full sort.
    if (const QLocale locale = CollationLocale(); collator_.locale() != locale)
        collator_ = makeCollator(locale);
    const TColumnStore& c = cols_[indexCol_];
    if (c.IsInteger()) {
        // Integers are compared straight from the column, without making a QVariant for each
        // comparison.
        std::stable_sort(order_.begin(), order_.end(), [&c](int x, int y) {
            if (c.IsNull(x) != c.IsNull(y))
                return c.IsNull(x);
            return !c.IsNull(x) && c.Integer(x) < c.Integer(y);
        });
        return;
    }
    if (!c.IsText()) {
        const int col = indexCol_;
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int x, int y) { return less(cell(x, col), cell(y, col)); });
        return;
    }
    // The loader's order counts only for this column, this locale and this number of rows. A
    // worker that met a value other than text hands back an empty order, which fails the size test
    // and leads to the full sort below.
    if (made && made->col == indexCol_ && made->locale == collator_.locale() &&
        made->order.size() == order_.size()) {
        order_ = std::move(made->order);
        return;
    }
    // Sort keys once; comparing them is much cheaper than collating each time.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count_);
    for (int i = 0; i < count_; ++i)
        keys.push_back(collator_.sortKey(c.Text(i)));
    // x and y are storage rows, and keys is indexed the same way.
    std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
        if (c.IsNull(x) != c.IsNull(y))
            return c.IsNull(x);
        const int k = keys[x].compare(keys[y]);
        return k != 0 ? k < 0 : c.Text(x) < c.Text(y);
    });
}

// Silent inside a bulk change, where BeginBulkChange has already given the one notice for the
// whole group.
void TClientDataSet::beforeReset() {
    if (bulk_ == 0 && OnBeforeReset)
        OnBeforeReset();
}

void TClientDataSet::afterReset() {
    if (bulk_ == 0 && OnAfterReset)
        OnAfterReset();
}

// Calls nest: of two Begins and two Ends, only the first Begin and the last End give a notice.
void TClientDataSet::BeginBulkChange() {
    if (bulk_++ == 0 && OnBeforeReset)
        OnBeforeReset();
}

void TClientDataSet::EndBulkChange() {
    // An End without its Begin is ignored, so the counter never falls below zero.
    if (bulk_ == 0 || --bulk_ > 0)
        return;
    if (OnAfterReset)
        OnAfterReset();
    // The held-back scroll follows the reset notice, so listeners know the new rows before the new
    // position. If controls are still disabled, it stays pending for EnableControls.
    if (scrollPending_ && disabled_ == 0) {
        scrollPending_ = false;
        scrolled();
    }
}

void TClientDataSet::CreateDataSet(const QList<TFieldDef>& defs) {
    defs_ = defs;
    QStringList names;
    for (const TFieldDef& d : defs)
        names << d.name;
    Open(names, {});
}

// Stores a table's rows into its columns on a thread of its own while they
// arrive, once there are enough of them to be worth one, and orders them as the
// index does (nulls first, then by collation, then by code points, then by
// arrival). Making a text of its bytes, growing the columns and collating are
// most of the cost of loading a large table, and its rows mostly come slower.
// The rows are handed over in batches of their values, coded cell by cell.
class TLoadWorker {
public:
    // Keeps a reference to the loader's columns, which must outlive the worker and be left alone
    // until Finish returns.
    TLoadWorker(std::vector<TColumnStore>& cols, int indexCol, const QLocale& locale)
        : cols_(cols), indexCol_(indexCol), locale_(locale) {}
    ~TLoadWorker() {
        {
            const std::lock_guard lock(mutex_);
            queue_.clear(); // abandoned: the rows are not wanted
        }
        // A batch already being stored is still completed. The thread must be joined, since
        // destroying a joinable std::thread ends the program.
        finish();
    }

    const QLocale& Locale() const { return locale_; }

    // The cells of a row in field order, then the end of the row.
    void Null() { batch_.bytes.push_back(kNull); }
    // A cell is one kind byte and then its payload, here eight bytes; store must read back exactly
    // this layout.
    void Integer(qint64 v) {
        batch_.bytes.push_back(kInteger);
        append(&v, sizeof v);
    }
    void Utf8(QByteArrayView utf8) {
        const qsizetype size = utf8.size();
        batch_.bytes.push_back(kUtf8);
        // The length goes ahead of the bytes, which store needs to find the next cell.
        append(&size, sizeof size);
        append(utf8.data(), static_cast<size_t>(size));
    }
    void Text(const QString& text) {
        // Only the kind goes into the bytes; the text itself waits in texts, from which store
        // takes them in the same order.
        batch_.bytes.push_back(kText);
        batch_.texts.push_back(text);
    }
    void Value(const QVariant& v) {
        batch_.bytes.push_back(kValue);
        batch_.values.push_back(v);
    }
    void EndRow() {
        // Batches change only at the end of a row, so no row is split between two.
        if (++batch_.rows >= kBatch)
            handOver();
    }

    // Every row stored; their index order, meaningful only while the index's
    // column holds nothing but texts.
    std::vector<int> Finish() {
        // A thread exists only once a full batch was handed over. With 5000 rows, 4096 went over
        // earlier and the remaining 904 go now; with 3000 there is no thread and they are stored
        // right here.
        if (thread_.joinable()) {
            handOver();
            finish();
        } else if (batch_.rows > 0) { // too few for a thread
            const std::optional<QCollator> collator = makeCollatorIfIndexed();
            store(batch_, collator);
        }
        return std::move(order_);
    }

private:
    static constexpr int kBatch = 4096;
    enum : char { kNull, kInteger, kUtf8, kText, kValue };
    struct Batch {
        int rows = 0;
        std::vector<char> bytes;
        std::vector<QString> texts;
        std::vector<QVariant> values;
    };

    void append(const void* data, size_t size) {
        const char* p = static_cast<const char*>(data);
        batch_.bytes.insert(batch_.bytes.end(), p, p + size);
    }

    std::optional<QCollator> makeCollatorIfIndexed() const {
        // Without an index store gets no collator and skips the ordering.
        if (indexCol_ < 0)
            return std::nullopt;
        return makeCollator(locale_);
    }

    void handOver() {
        if (batch_.rows == 0)
            return;
        Batch next;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(batch_));
            if (!spare_.empty()) { // a stored batch's memory, touched already
                next = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        batch_ = std::move(next);
        // The batch is queued before the thread is started or woken, so it finds work at once, and
        // the mutex is free again by now.
        if (thread_.joinable())
            wake_.notify_one();
        else
            thread_ = std::thread([this] { run(); });
    }

    void finish() {
        if (!thread_.joinable())
            return;
        {
            // Set under the mutex, so the change cannot slip in between the thread's test and its
            // wait and leave it asleep.
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void run() {
        // A collator of this thread's own: one is not to be shared between threads.
        const std::optional<QCollator> collator = makeCollatorIfIndexed();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
            // done_ alone does not end the loop: batches still queued are stored first.
            if (queue_.empty())
                return;
            Batch batch = std::move(queue_.front());
            queue_.pop_front();
            // Stored without the lock, so the loader can hand over further batches meanwhile.
            lock.unlock();
            store(batch, collator);
            // clear keeps the vectors' capacity, which is what makes the spare batch worth
            // reusing.
            batch.rows = 0;
            batch.bytes.clear();
            batch.texts.clear();
            batch.values.clear();
            lock.lock();
            spare_.push_back(std::move(batch));
        }
    }

    // Reads one cell for each column, row by row, trusting the writer's order. A row with a cell
    // missing or too many would shift everything behind it, so every field must be added before
    // EndRow.
    void store(const Batch& batch, const std::optional<QCollator>& collator) {
        const int first = stored_;
        const char* p = batch.bytes.data();
        size_t text = 0, value = 0;
        for (int r = 0; r < batch.rows; ++r, ++stored_) {
            for (TColumnStore& c : cols_) {
                switch (*p++) {
                case kNull:
                    c.PushNull();
                    break;
                case kInteger: {
                    qint64 v;
                    // Copied rather than read in place, because a value in the byte stream need
                    // not be aligned.
                    std::memcpy(&v, p, sizeof v);
                    p += sizeof v;
                    c.PushInteger(v);
                    break;
                }
                case kUtf8: {
                    qsizetype size;
                    std::memcpy(&size, p, sizeof size);
                    p += sizeof size;
                    c.PushText(QString::fromUtf8(p, size));
                    p += size;
                    break;
                }
                case kText:
                    c.PushText(batch.texts[text++]);
                    break;
                default:
                    c.Push(batch.values[value++]);
                    break;
                }
            }
        }
        if (collator)
            order(*collator, first);
    }

    // Puts the rows from first on into the order so far. Every row is unique in
    // this order, so the result is the one a stable sort would give.
    void order(const QCollator& collator, int first) {
        const TColumnStore& c = cols_[indexCol_];
        // Once the column has held something other than texts, ordering_ stays false for the later
        // batches too, and Finish returns an empty order.
        if (!ordering_ || !c.NoValueButTexts()) {
            ordering_ = false; // not the order of a text index: not kept
            keys_.clear();
            order_.clear();
            return;
        }
        static const QString noText;
        const auto text = [&c](int row) -> const QString& {
            // The column can pass the test above without being a text column yet; an empty text
            // then stands in.
            return c.IsText() ? c.Text(row) : noText;
        };
        // Null rows get a key as well, so that a storage row's number is also its place in keys_.
        for (int row = first; row < stored_; ++row)
            keys_.push_back(collator.sortKey(text(row)));
        const auto less = [&](int x, int y) {
            if (c.IsNull(x) != c.IsNull(y))
                return c.IsNull(x);
            if (const int k = keys_[x].compare(keys_[y]); k != 0)
                return k < 0;
            if (const int t = text(x).compare(text(y)); t != 0)
                return t < 0;
            return x < y;
        };
        // Only the new rows are sorted and then merged in: with 4096 rows in order and 904 new
        // ones, 904 are sorted and one pass makes the 5000.
        std::vector<int> rows(stored_ - first);
        std::iota(rows.begin(), rows.end(), first);
        std::sort(rows.begin(), rows.end(), less);
        std::vector<int> merged;
        merged.reserve(order_.size() + rows.size());
        std::merge(order_.begin(), order_.end(), rows.begin(), rows.end(),
                   std::back_inserter(merged), less);
        order_ = std::move(merged);
    }

    // The thread's until it has finished:
    std::vector<TColumnStore>& cols_;
    int stored_ = 0;
    bool ordering_ = true;
    std::vector<QCollatorSortKey> keys_;
    std::vector<int> order_;

    const int indexCol_; // -1: no index to order by
    const QLocale locale_;
    Batch batch_; // being filled, not yet handed over
    // Under the mutex:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Batch> queue_;
    std::vector<Batch> spare_;
    bool done_ = false;
    std::thread thread_;
};

TTableLoader::TTableLoader(const QStringList& fields)
    : fields_(fields), cols_(fields.size()) {}

TTableLoader::TTableLoader(const QStringList& fields, const TClientDataSet& table)
    : TTableLoader(fields) {
    // The first match regardless of case wins, as in FieldIndex, so rebuildOrder arrives at the
    // same column and can take the order.
    if (const QString index = table.IndexFieldName(); !index.isEmpty())
        for (int i = 0; i < fields.size() && indexCol_ < 0; ++i)
            if (fields[i].compare(index, Qt::CaseInsensitive) == 0)
                indexCol_ = i;
    worker_ = std::make_unique<TLoadWorker>(cols_, indexCol_, CollationLocale());
}

// Defined here, where TLoadWorker is a complete type and can be deleted.
TTableLoader::~TTableLoader() = default;

void TTableLoader::AddNull(int field) {
    // The worker is not told the field: it relies on cells arriving in field order, whereas the
    // direct path puts each into the column named.
    if (worker_)
        worker_->Null();
    else
        cols_[field].PushNull();
}

void TTableLoader::AddInteger(int field, qint64 v) {
    if (worker_)
        worker_->Integer(v);
    else
        cols_[field].PushInteger(v);
}

void TTableLoader::AddText(int field, const QString& v) {
    if (worker_)
        worker_->Text(v);
    else
        cols_[field].PushText(v);
}

void TTableLoader::AddUtf8(int field, QByteArrayView utf8) {
    if (worker_)
        worker_->Utf8(utf8);
    else
        cols_[field].PushText(QString::fromUtf8(utf8));
}

void TTableLoader::AddValue(int field, const QVariant& v) {
    if (worker_)
        worker_->Value(v);
    else
        cols_[field].Push(v);
}

void TTableLoader::EndRow() {
    ++count_;
    if (worker_)
        worker_->EndRow();
}

void TTableLoader::Add(const QList<QVariant>& row) {
    // A short row is filled up with nulls, and cells beyond the last field are dropped.
    for (int f = 0; f < fields_.size(); ++f)
        AddValue(f, f < row.size() ? row[f] : QVariant());
    EndRow();
}

void TClientDataSet::Open(const QStringList& fields, std::vector<Row> rows) {
    TTableLoader loaded(fields);
    for (const Row& r : rows)
        loaded.Add(r);
    // The cells are in the columns now, so the source rows need not live through the sort.
    rows.clear();
    Open(std::move(loaded));
}

void TClientDataSet::Open(TTableLoader&& loaded) {
    MadeOrder made;
    // Finish waits for the thread, which writes into the loader's columns, so it must come before
    // they are moved out below.
    if (loaded.worker_) {
        made = {loaded.indexCol_, loaded.worker_->Locale(), loaded.worker_->Finish()};
        loaded.worker_.reset();
    }
    beforeReset();
    fields_ = loaded.fields_;
    cols_ = std::move(loaded.cols_);
    count_ = loaded.count_;
    active_ = true;
    rebuildOrder(&made);
    recNo_ = count_ == 0 ? -1 : 0;
    bof_ = true;
    eof_ = count_ == 0;
    afterReset();
    scrolled();
}

// The index field's name is kept, so the next table opened is sorted by it again.
void TClientDataSet::Close() {
    beforeReset();
    active_ = false;
    fields_.clear();
    cols_.clear();
    count_ = 0;
    order_.clear();
    recNo_ = -1;
    bof_ = eof_ = true;
    afterReset();
    scrolled();
}

void TClientDataSet::SetIndexFieldName(const QString& field) {
    beforeReset();
    // Record numbers change with the order but storage rows do not, so the cursor finds its row
    // again by the latter.
    const int storage = recNo_ >= 0 ? order_[recNo_] : -1;
    indexField_ = field;
    rebuildOrder();
    if (storage >= 0)
        recNo_ = static_cast<int>(std::find(order_.begin(), order_.end(), storage) - order_.begin());
    afterReset();
    scrolled();
}

void TClientDataSet::scrolled() {
    // However many moves are held back, a single notice follows.
    if (disabled_ > 0 || bulk_ > 0) {
        scrollPending_ = true;
        return;
    }
    if (OnAfterScroll)
        OnAfterScroll();
}

void TClientDataSet::SetRecNo(int recNo) {
    if (order_.empty())
        return;
    // Out-of-range numbers go to the nearest end: with 10 rows, 25 becomes 9 and -3 becomes 0.
    recNo_ = std::clamp(recNo, 0, RecordCount() - 1);
    bof_ = eof_ = false;
    scrolled();
}

void TClientDataSet::First() {
    recNo_ = order_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = order_.empty();
    scrolled();
}

void TClientDataSet::Last() {
    recNo_ = RecordCount() - 1;
    eof_ = true;
    bof_ = order_.empty();
    scrolled();
}

void TClientDataSet::Next() {
    if (recNo_ < RecordCount() - 1) {
        ++recNo_;
        bof_ = eof_ = false;
        scrolled();
    } else {
        // Set only by a step beyond the last row, so a loop that runs until the end is reached
        // still handles that row. The position stays, and no scroll is reported.
        eof_ = true;
    }
}

void TClientDataSet::Prior() {
    if (recNo_ > 0) {
        --recNo_;
        bof_ = eof_ = false;
        scrolled();
    } else {
        bof_ = true;
    }
}

QVariant TClientDataSet::Value(int recNo, int field) const {
    // A null answer for bad positions lets callers pass on the -1 of an empty table or an unknown
    // field, as FieldValue does.
    if (recNo < 0 || recNo >= RecordCount() || field < 0 || field >= fields_.size())
        return QVariant();
    return cell(order_[recNo], field);
}

QString TClientDataSet::AsString(int recNo, int field) const {
    const QVariant v = Value(recNo, field);
    return v.isNull() ? QString() : v.toString();
}

QVariant TClientDataSet::FieldValue(const QString& field) const {
    return Value(recNo_, FieldIndex(field));
}

// Searches in display order, so the lowest matching record number wins; when nothing matches, the
// cursor stays where it was.
bool TClientDataSet::Locate(const QString& field, const QVariant& value) {
    const int col = FieldIndex(field);
    if (col < 0)
        return false;
    for (int i = 0; i < RecordCount(); ++i) {
        const QVariant v = cell(order_[i], col);
        // Null matches nothing, not even another null.
        if (v.isNull() || value.isNull())
            continue;
        // If either side is a text, both are compared as texts: the number 12 matches "12" but not
        // "012".
        const bool equal = (v.typeId() == QMetaType::QString || value.typeId() == QMetaType::QString)
                               ? v.toString() == value.toString()
                               : v == value;
        if (equal) {
            SetRecNo(i);
            return true;
        }
    }
    return false;
}

bool TClientDataSet::FindKey(const QString& key) {
    if (indexCol_ < 0)
        return Locate(indexField_, key);
    const QVariant k(key);
    // Jumps to the first row not before the key, so only its neighbours need comparing.
    const auto it = std::lower_bound(order_.begin(), order_.end(), k, [&](int row, const QVariant& v) {
        return less(cell(row, indexCol_), v);
    });
    // Several texts may collate alike; only the exact one counts.
    for (auto i = it; i != order_.end(); ++i) {
        const QVariant v = cell(*i, indexCol_);
        if (v.isNull())
            continue;
        if (v.toString() == key) {
            SetRecNo(static_cast<int>(i - order_.begin()));
            return true;
        }
        // Beyond the texts that collate like the key there can be no exact match.
        if (collator_.compare(v.toString(), key) != 0)
            break;
    }
    return false;
}

void TClientDataSet::Append(const Row& row) {
    beforeReset();
    for (int f = 0; f < fields_.size(); ++f)
        cols_[f].Push(f < row.size() ? row[f] : QVariant());
    // The row goes to the end of storage, so its number is the old count and the numbers already
    // in order_ stay valid.
    const int storage = count_++;
    // The new row takes its place in the order after its equals, without a full sort.
    auto at = order_.end();
    if (indexCol_ >= 0)
        at = std::upper_bound(order_.begin(), order_.end(), storage, [&](int x, int y) {
            return less(cell(x, indexCol_), cell(y, indexCol_));
        });
    const auto placed = order_.insert(at, storage);
    recNo_ = static_cast<int>(placed - order_.begin());
    bof_ = eof_ = false;
    afterReset();
    scrolled();
}

void TClientDataSet::SetFieldValue(const QString& field, const QVariant& value) {
    const int col = FieldIndex(field);
    if (col < 0 || recNo_ < 0)
        return;
    cols_[col].Set(order_[recNo_], value);
    // A new value in the index column may move the row, so everything is sorted again and the
    // cursor follows the row; for another column a notice for the one row is enough.
    if (col == indexCol_) {
        beforeReset();
        const int storage = order_[recNo_];
        rebuildOrder();
        recNo_ = static_cast<int>(std::find(order_.begin(), order_.end(), storage) - order_.begin());
        afterReset();
    } else if (OnRowChanged) {
        OnRowChanged(recNo_);
    }
}

void TClientDataSet::Delete() {
    if (recNo_ < 0)
        return;
    beforeReset();
    const int storage = order_[recNo_];
    for (TColumnStore& c : cols_)
        c.Erase(storage);
    --count_;
    // Storage rows behind the erased one move down by one, so the old numbers in order_ no longer
    // hold.
    rebuildOrder();
    // The cursor keeps its number and so lands on the following row; after the last of 10 rows is
    // deleted it goes from 9 to 8, and on an emptied table to -1.
    recNo_ = std::min(recNo_, RecordCount() - 1);
    bof_ = eof_ = order_.empty();
    afterReset();
    scrolled();
}

// Unlike Close, this keeps the fields and leaves the table open.
void TClientDataSet::EmptyDataSet() {
    beforeReset();
    for (TColumnStore& c : cols_)
        c.Clear();
    count_ = 0;
    order_.clear();
    recNo_ = -1;
    bof_ = eof_ = true;
    afterReset();
    scrolled();
}

void TClientDataSet::DisableControls() { ++disabled_; }

void TClientDataSet::EnableControls() {
    // Calls nest, and a surplus one is ignored. During a bulk change the scroll stays pending for
    // EndBulkChange.
    if (disabled_ > 0 && --disabled_ == 0 && bulk_ == 0 && scrollPending_) {
        scrollPending_ = false;
        scrolled();
    }
}

std::vector<TClientDataSet::Row> TClientDataSet::Rows() const {
    std::vector<Row> rows;
    rows.reserve(count_);
    // Rows come out in storage order, not in the order of the index.
    for (int i = 0; i < count_; ++i) {
        Row r;
        r.reserve(fields_.size());
        for (int f = 0; f < fields_.size(); ++f)
            r << cell(i, f);
        rows.push_back(std::move(r));
    }
    return rows;
}
