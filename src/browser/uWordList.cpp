#include "uWordList.h"

#include "About.h"
#include "uConstructor.h"
#include "uSearch.h"
#include "uWord.h"

#include "platform/dataset/DataSetModel.h"
#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uMain.h"
#include "uMyMessage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kLearnedFocusedText(255, 255, 0);
const QColor kLearnedFocusedBackground(255, 125, 190);
const QColor kLearnedBackground(208, 249, 193);
const QColor kInactiveCaptionText(67, 78, 84);

QFont timesPx(int px) {
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(px);
    return f;
}

} // namespace

// ---------------------------------------------------------------- pure helpers

std::optional<TCellColors> LearnedCellColors(const QVariant& hidden, bool focusedRow) {
    bool ok = false;
    if (hidden.isNull() || hidden.toInt(&ok) != 1 || !ok)
        return std::nullopt;
    if (focusedRow)
        return TCellColors{kLearnedFocusedText, kLearnedFocusedBackground};
    return TCellColors{QApplication::palette().color(QPalette::WindowText), kLearnedBackground};
}

std::optional<std::pair<int, int>> FitPairWidths(int freeWidth) {
    if (freeWidth <= 65)
        return std::nullopt;
    const int half = RoundHalfEven(freeWidth * 0.5);
    return std::make_pair(half - 1, freeWidth - half - 1);
}

void FitColumnPair(QTableView* grid, const QString& first, const QString& second) {
    auto* model = grid->model();
    if (!model)
        return;
    const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int reserve = !grid->verticalHeader()->isHidden() ? 2 * bar + 2 : bar + 1;
    const auto fieldOf = [&](int c) {
        auto* dm = qobject_cast<TDataSetModel*>(model);
        return dm ? dm->ColumnField(c) : model->headerData(c, Qt::Horizontal).toString();
    };
    int others = 0, firstCol = -1, secondCol = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString f = fieldOf(c);
        const bool isFirst = f.compare(first, Qt::CaseInsensitive) == 0;
        const bool isSecond = f.compare(second, Qt::CaseInsensitive) == 0;
        if (isFirst && firstCol < 0)
            firstCol = c;
        else if (isSecond && secondCol < 0)
            secondCol = c;
        if (!isFirst && !isSecond)
            others += (grid->isColumnHidden(c) ? -1 : grid->columnWidth(c)) + 1;
    }
    if (firstCol < 0 || secondCol < 0)
        return;
    const auto widths = FitPairWidths(grid->width() - others - reserve);
    if (!widths)
        return;
    grid->setColumnWidth(firstCol, widths->first);
    grid->setColumnWidth(secondCol, widths->second);
}

TeWord CurrentListWord(const TClientDataSet& list) {
    TeWord w;
    const int row = list.RecNo();
    if (const int i = list.FieldIndex(QStringLiteral("N")); i >= 0)
        w.N = list.Value(row, i).toInt();
    for (const auto& t : kWordTexts)
        if (const int i = list.FieldIndex(QLatin1String(t.column)); i >= 0)
            w.*t.field = list.AsString(row, i);
    for (const auto& f : kWordFlags)
        if (const int i = list.FieldIndex(QLatin1String(f.column)); i >= 0)
            w.*f.field = list.Value(row, i).toInt() == 1;
    return w;
}

// ---------------------------------------------------------------- painting

TLearnedRowDelegate::TLearnedRowDelegate(TClientDataSet* data, QTableView* grid)
    : QStyledItemDelegate(grid), data_(data), grid_(grid) {}

void TLearnedRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool focusedRow = grid_->hasFocus() && index.row() == data_->RecNo();
    const auto colors = LearnedCellColors(
        data_->Value(index.row(), data_->FieldIndex(QStringLiteral("hidden"))), focusedRow);
    if (!colors) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    // The style paints the cell as any other, with the learned colours in place of
    // the row's and the selection's: same margins, grid lines and elision.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.backgroundBrush = colors->background;
    opt.palette.setColor(QPalette::Text, colors->text);
    opt.palette.setColor(QPalette::HighlightedText, colors->text);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, widget);
}

namespace {

// The list may hold any columns of a statement, so a command that writes a word
// starts from the word stored under the current row's number, and only when it is
// the word the row shows (see StoredWordOf).
std::optional<TeWord> storedCurrentWord(QWidget* owner) {
    const TClientDataSet& list = DM->cdsWords;
    return StoredWordOf(owner, *DM, list.FieldValue(QStringLiteral("N")).toInt(),
                        list.FieldValue(QStringLiteral("word")).toString());
}

} // namespace

// ---------------------------------------------------------------- the page

TWordListPage::TWordListPage(TfMain* main) : QObject(main), main_(main) {
    setObjectName(QStringLiteral("WordListPage"));
    main->AdoptPage(this);
    const QStringList& titles = SharedTexts.ColumnTitles;
    model_ = new TDataSetModel(&DM->cdsWords,
                               {{"word", titles[0], 70},
                                {"transkript", titles[1], 80},
                                {"translated", titles[2], 100},
                                {"verb2", titles[3], 70},
                                {"transkript2", titles[4], 70},
                                {"verb3", titles[5], 70},
                                {"transkript3", titles[6], 70}},
                               this);
    model_->Attach(main->DBGrid1);
    main->DBGrid1->setItemDelegate(new TLearnedRowDelegate(&DM->cdsWords, main->DBGrid1));
    main->DBGrid1->installEventFilter(this);
    main->DBGrid1->viewport()->installEventFilter(this);
    // A long load shows the wait cursor; input is dropped meanwhile.
    DM->ListBusy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    emptyHint_ = new QLabel(SharedTexts.WordListNotLoaded, main->DBGrid1->viewport());
    emptyHint_->setObjectName(QStringLiteral("lbWordListNotLoaded"));
    emptyHint_->setWordWrap(true);
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setForegroundRole(QPalette::PlaceholderText);
    emptyHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyHint_->setVisible(!DM->cdsWords.Active());
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this] { emptyHint_->setVisible(!DM->cdsWords.Active()); });
    placeEmptyHint();
    connect(main, &TfMain::LanguageApplied, this, [this] {
        model_->SetTitles(SharedTexts.ColumnTitles);
        emptyHint_->setText(SharedTexts.WordListNotLoaded);
        placeEmptyHint();
    });
    connect(model_, &TDataSetModel::CurrentChanged, this, [this] {
        fillInfoPanel();
        UpdateActions();
    });
    connect(main->DBGrid1, &QWidget::customContextMenuRequested, this,
            &TWordListPage::showGridMenu);
    createInfoPanel();

    connect(main->actRefresh, &QAction::triggered, this, &TWordListPage::actRefreshExecute);
    connect(main->tbtRefresh, &QToolButton::clicked, this, &TWordListPage::actRefreshExecute);
    connect(main->actRefreshWithFilters, &QAction::triggered, this,
            &TWordListPage::actRefreshWithFiltersExecute);
    connect(main->actDelete, &QAction::triggered, this, &TWordListPage::actDeleteExecute);
    connect(main->actMarkAsLearned, &QAction::triggered, this, [this] {
        RunOnCurrentWord([](int n) { return DM->MarkAsLearned(n); },
                         [this](int n) {
                             if (MarkAsLearnedInSet)
                                 MarkAsLearnedInSet(n);
                         });
    });
    connect(main->actUnMarkAsLearned, &QAction::triggered, this, [this] {
        RunOnCurrentWord([](int n) { return DM->UnMarkAsLearned(n); },
                         [this](int n) {
                             if (UnMarkAsLearnedInSet)
                                 UnMarkAsLearnedInSet(n);
                         });
    });
    const QAction* addTheme[3] = {main->actAddWordToTheme1, main->actAddWordToTheme2,
                                  main->actAddWordToTheme3};
    const QAction* removeTheme[3] = {main->actRemoveWordFromTheme1, main->actRemoveWordFromTheme2,
                                     main->actRemoveWordFromTheme3};
    const QAction* clearTheme[3] = {main->actClearTheme1, main->actClearTheme2,
                                    main->actClearTheme3};
    const QAction* saveTheme[3] = {main->actSaveTheme1ToFile, main->actSaveTheme2ToFile,
                                   main->actSaveTheme3ToFile};
    for (uint16_t k = 1; k <= 3; ++k) {
        connect(addTheme[k - 1], &QAction::triggered, this,
                [this, k] { RunOnCurrentWord([k](int n) { return DM->AddWordToTheme(n, k); }); });
        connect(removeTheme[k - 1], &QAction::triggered, this, [this, k] {
            RunOnCurrentWord([k](int n) { return DM->RemoveWordFromTheme(n, k); });
        });
        connect(clearTheme[k - 1], &QAction::triggered, this, [this, k] { this->clearTheme(k); });
        connect(saveTheme[k - 1], &QAction::triggered, this, [this, k] { this->saveTheme(k); });
    }
    connect(main->actSaveLearnedToFile, &QAction::triggered, this, &TWordListPage::saveLearned);
    connect(main->actMarkAllAsLearned, &QAction::triggered, this, [this] {
        const TResult r = DM->MarkAllAsLearned();
        if (!r.Ok)
            ShowMyMessage(main_, r.eMessage);
    });
    connect(main->actCopyWordToBuffer, &QAction::triggered, this, [this] { copyField("word"); });
    connect(main->actCopyTransToBuffer, &QAction::triggered, this,
            [this] { copyField("translated"); });

    // The word editor's three flows; each reloads the list on the word it stored.
    connect(main->actNew, &QAction::triggered, this, [this] {
        const TResult r = RunNewWord(main_, *DM);
        if (r.Ok && !r.wasCancel)
            RefreshAfterChange(r.N);
    });
    connect(main->actEdit, &QAction::triggered, this, [this] {
        if (!hasCurrentWord())
            return;
        const std::optional<TeWord> current = storedCurrentWord(main_);
        if (!current)
            return;
        TeWord stored;
        const TResult r = RunEditWord(main_, *DM, *current, &stored);
        if (!r.Ok || r.wasCancel)
            return;
        DM->UpdateSetRow(stored);
        RefreshAfterChange(r.N);
    });
    connect(main->actCopy, &QAction::triggered, this, [this] {
        if (!hasCurrentWord())
            return;
        const std::optional<TeWord> current = storedCurrentWord(main_);
        if (!current)
            return;
        const TResult r = RunCopyWord(main_, *DM, *current);
        if (r.Ok && !r.wasCancel)
            RefreshAfterChange(r.N);
    });
    connect(main->actSearchForm, &QAction::triggered, this, [this] {
        const bool existed = main_->findChild<TfSearch*>() != nullptr;
        TfSearch* search = TfSearch::ShowSearch(main_);
        if (!existed)
            connect(search, &TfSearch::SearchRequested, this,
                    [this](quint16 field, const QString& text, bool down) {
                        down ? SearchDown(field, text) : SearchUp(field, text);
                    });
    });
    connect(main->actAbout, &QAction::triggered, this, [this] { TAboutBox::Execute(main_); });

    connect(main->actApplySQL, &QAction::triggered, this, &TWordListPage::applySQL);
    connect(main->actSaveSQLText, &QAction::triggered, this, &TWordListPage::saveSQLText);
    connect(main->actOpenSQLText, &QAction::triggered, this, &TWordListPage::openSQLText);
    connect(main->actClearSQLText, &QAction::triggered, main->MemoSQL, &QPlainTextEdit::clear);

    // Actions are enabled as the list and the jobs allow, checked whenever either
    // changes (the list's cursor moves after every reload too).
    connect(main, &TfMain::ImportStateChanged, this, &TWordListPage::UpdateActions);
    connect(main, &TfMain::StoreConnected, this, &TWordListPage::UpdateActions);
    UpdateActions();
}

void TWordListPage::createInfoPanel() {
    QFrame* panel = main_->ViewPanel;
    const auto label = [panel](const char* name, int x, int y, const QColor& color) {
        auto* l = new QLabel(panel);
        l->setObjectName(QLatin1String(name));
        l->setFont(timesPx(21));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
        l->setTextFormat(Qt::PlainText);
        l->move(x, y);
        l->resize(x == 6 ? 236 : 208, 28);
        return l;
    };
    const QColor brown(117, 82, 70), teal(0, 128, 128);
    main_->LabelWord = label("LabelWord", 6, 2, brown);
    main_->LabelVerb2 = label("LabelVerb2", 255, 2, brown);
    main_->LabelVerb3 = label("LabelVerb3", 476, 2, brown);
    main_->LabelTransk = label("LabelTransk", 6, 32, teal);
    main_->LabelTransk2 = label("LabelTransk2", 255, 32, teal);
    main_->LabelTransk3 = label("LabelTransk3", 476, 32, teal);
    main_->LabelTransl = label("LabelTransl", 6, 62, kInactiveCaptionText);
    main_->LabelTransl->resize(900, 28);
    for (int x : {244, 466})
        for (int y : {2, 32}) {
            auto* bar = new QLabel(QStringLiteral("|"), panel);
            QFont f(QStringLiteral("Tahoma"));
            f.setPixelSize(19);
            bar->setFont(f);
            QPalette p = bar->palette();
            p.setColor(QPalette::WindowText, kInactiveCaptionText);
            bar->setPalette(p);
            bar->move(x, y);
        }
}

void TWordListPage::fillInfoPanel() {
    const TClientDataSet& list = DM->cdsWords;
    const int row = list.RecNo();
    const auto text = [&](const char* field) {
        return list.AsString(row, list.FieldIndex(QLatin1String(field)));
    };
    const auto bracketed = [&](const char* field) {
        const QString t = text(field);
        return t.isEmpty() ? QString() : QLatin1Char('[') + t + QLatin1Char(']');
    };
    main_->LabelWord->setText(text("word"));
    main_->LabelTransk->setText(bracketed("transkript"));
    main_->LabelVerb2->setText(text("verb2"));
    main_->LabelVerb3->setText(text("verb3"));
    main_->LabelTransk2->setText(bracketed("transkript2"));
    main_->LabelTransk3->setText(bracketed("transkript3"));
    main_->LabelTransl->setText(text("translated"));
}

bool TWordListPage::hasCurrentWord() const {
    const TClientDataSet& list = DM->cdsWords;
    return list.Active() && list.RecNo() >= 0 && !list.FieldValue(QStringLiteral("N")).isNull();
}

void TWordListPage::UpdateActions() {
    const bool free = !main_->ImportIsRunning;
    const bool row = free && hasCurrentWord();
    // A new word needs no current row: an empty base must be able to take its first.
    EnableAction(main_->actNew, free && DM && DM->Connected());
    for (QAction* a : {main_->actEdit, main_->actCopy, main_->actDelete, main_->actMarkAsLearned,
                       main_->actUnMarkAsLearned, main_->actSearchForm, main_->actAddWordToSet,
                       main_->actAddWordToTheme1, main_->actAddWordToTheme2,
                       main_->actAddWordToTheme3, main_->actRemoveWordFromTheme1,
                       main_->actRemoveWordFromTheme2, main_->actRemoveWordFromTheme3})
        EnableAction(a, row);
    for (QAction* a : {main_->actRefresh,
                       main_->actRefreshWithFilters,
                       main_->actAddWordsToSet,
                       main_->actGetStat,
                       main_->actRemoveAllLerntMarks,
                       main_->actSaveLearnedToFile,
                       main_->actLoadLearnedFromFile,
                       main_->actApplySQL,
                       main_->actApplyConstr,
                       main_->actExportToCSV,
                       main_->actExroptToCSVWithParams,
                       main_->actClearTheme1,
                       main_->actClearTheme2,
                       main_->actClearTheme3,
                       main_->actAddWordsToTheme1,
                       main_->actAddWordsToTheme2,
                       main_->actAddWordsToTheme3,
                       main_->actImportFromCsv,
                       main_->actImportEdits,
                       main_->actDeleteAll,
                       main_->actSaveTheme1ToFile,
                       main_->actSaveTheme2ToFile,
                       main_->actSaveTheme3ToFile})
        EnableAction(a, free);
}

bool TWordListPage::eventFilter(QObject* watched, QEvent* event) {
    QTableView* grid = main_->DBGrid1;
    if (watched == grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete) {
            QAction* a = key->key() == Qt::Key_Insert ? main_->actNew : main_->actDelete;
            UpdateActions();
            if (a->isEnabled())
                a->trigger();
            return true;
        }
    }
    if (watched == grid && event->type() == QEvent::Resize)
        FitColumnPair(grid, QStringLiteral("translated"), QStringLiteral("word"));
    if (watched == grid->viewport() && event->type() == QEvent::Resize)
        placeEmptyHint();
    if ((watched == grid || watched == grid->viewport()) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        grid->viewport()->update(); // the learned row's colours follow the focus
    return QObject::eventFilter(watched, event);
}

void TWordListPage::placeEmptyHint() {
    const QRect area = main_->DBGrid1->viewport()->rect().adjusted(24, 24, -24, -24);
    const int height = std::min(area.height(), emptyHint_->heightForWidth(area.width()));
    emptyHint_->setGeometry(area.left(), area.top(), area.width(), std::max(height, 0));
}

void TWordListPage::showGridMenu(const QPoint& pos) {
    QTableView* grid = main_->DBGrid1;
    const QModelIndex at = grid->indexAt(pos);
    const QString field = at.isValid() ? model_->ColumnField(at.column()) : QString();
    QMenu* menu = main_->PopupMenu1;
    if (field == QLatin1String("word"))
        menu = main_->pmPM1andCopy;
    else if (field == QLatin1String("translated"))
        menu = main_->pmPM1andCopyTrans;
    UpdateActions();
    menu->popup(grid->viewport()->mapToGlobal(pos));
}

// ---------------------------------------------------------------- refresh

void TWordListPage::RefreshAfterChange(int n) {
    DM->RefreshTable(n, QString(), QString());
}

namespace {
QString rememberedWord() {
    const TClientDataSet& list = DM->cdsWords;
    if (!list.Active() || list.RecNo() < 0)
        return QString();
    return list.FieldValue(QStringLiteral("word")).toString();
}
} // namespace

void TWordListPage::actRefreshExecute() {
    DM->RefreshTable(-1, QStringLiteral("select * from words"), rememberedWord());
}

void TWordListPage::actRefreshWithFiltersExecute() {
    if (main_->PageControl1->currentIndex() != 1)
        return;
    const QString word = rememberedWord();
    const QString select =
        SelectTextSource ? SelectTextSource() : QStringLiteral("select * from words order by word");
    DM->RefreshTable(-1, select, word);
}

// ---------------------------------------------------------------- commands

void TWordListPage::RunOnCurrentWord(const std::function<TResult(int n)>& command,
                                     const std::function<void(int n)>& afterSuccess) {
    if (!hasCurrentWord() || !storedCurrentWord(main_))
        return;
    const int n = DM->cdsWords.FieldValue(QStringLiteral("N")).toInt();
    const TResult r = command(n);
    if (!r.Ok) {
        ShowMyMessage(main_, r.eMessage);
        return;
    }
    if (afterSuccess)
        afterSuccess(n);
    RefreshAfterChange(n);
}

void TWordListPage::actDeleteExecute() {
    if (!hasCurrentWord())
        return;
    const QString word = DM->cdsWords.FieldValue(QStringLiteral("word")).toString();
    const QString question =
        SharedTexts.DeleteWordOpening + QStringLiteral(" \"") + word + QStringLiteral("\"?");
    if (!MyMessageDlg(main_, question) || !storedCurrentWord(main_))
        return;
    const int n = DM->cdsWords.FieldValue(QStringLiteral("N")).toInt();
    const TResult r = DM->DeleteWord(n);
    if (r.Ok)
        RefreshAfterChange(-1);
    else
        ShowMyMessage(main_, r.eMessage);
}

void TWordListPage::clearTheme(int k) {
    const TResult r = DM->ClearTheme(k);
    if (!r.Ok) {
        ShowMyMessage(main_, r.eMessage);
        return;
    }
    DM->RefreshTable(-1, QString(), QString());
    ShowMyDone(main_);
}

void TWordListPage::saveTheme(int k) {
    main_->SDTxt.FileName = QStringLiteral("collection_") + FileStamp() + QStringLiteral(".txt");
    if (!main_->SDTxt.Execute(main_))
        return;
    const TResult r = DM->SaveThemeToFile(main_->SDTxt.FileName, static_cast<uint16_t>(k));
    if (r.Ok)
        ShowMyDone(main_);
    else
        ShowMyMessage(main_, r.eMessage);
}

void TWordListPage::saveLearned() {
    main_->SDTxt.FileName = QStringLiteral("learned_") + FileStamp() + QStringLiteral(".txt");
    if (!main_->SDTxt.Execute(main_))
        return;
    const TResult r = DM->SaveLearned(main_->SDTxt.FileName);
    if (r.Ok)
        main_->ShowMyDoneMessage();
    else
        ShowMyMessage(main_, r.eMessage);
}

void TWordListPage::copyField(const char* field) {
    const TClientDataSet& list = DM->cdsWords;
    if (!list.Active() || list.RecNo() < 0)
        return;
    const QVariant v = list.FieldValue(QLatin1String(field));
    if (v.isNull())
        return;
    QApplication::clipboard()->setText(v.toString());
}

// ---------------------------------------------------------------- SQL page

void TWordListPage::applySQL() {
    const QString text = main_->MemoSQL->toPlainText();
    if (text.isEmpty())
        return;
    // A refused statement keeps the user on the page to mend it.
    if (!DM->RefreshTable(-1, text, QString()))
        return;
    main_->PageControl2->setCurrentWidget(main_->TabSheet4);
    main_->ApplyPageShortcuts();
}

void TWordListPage::saveSQLText() {
    main_->SDTxt.FileName.clear();
    if (!main_->SDTxt.Execute(main_))
        return;
    QString error;
    if (!textfile::WriteLines(main_->SDTxt.FileName,
                              main_->MemoSQL->toPlainText().split(QLatin1Char('\n')), &error))
        QMessageBox::critical(main_, QStringLiteral("Lexaro"),
                              main_->SDTxt.FileName + QStringLiteral(": ") + error);
}

void TWordListPage::openSQLText() {
    if (!main_->OD.Execute(main_))
        return;
    QStringList lines;
    QString error;
    if (!textfile::ReadLines(main_->OD.FileName, lines, &error)) {
        QMessageBox::critical(main_, QStringLiteral("Lexaro"),
                              main_->OD.FileName + QStringLiteral(": ") + error);
        return;
    }
    main_->MemoSQL->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------- search

void TWordListPage::walk(quint16 field, const QString& text, bool down) {
    if (text.isEmpty())
        return;
    static const char* const fields[] = {"word", "translated", "verb2", "verb3"};
    TClientDataSet& list = DM->cdsWords;
    if (!list.Active())
        return;
    const int col = list.FieldIndex(QLatin1String(fields[field < 4 ? field : 0]));
    const QLocale locale;
    const auto matches = [&] {
        return locale.toLower(list.AsString(list.RecNo(), col)).contains(text);
    };
    list.DisableControls();
    if (down) {
        if (!list.Eof())
            list.Next();
        while (!list.Eof() && !matches())
            list.Next();
    } else {
        if (!list.Bof())
            list.Prior();
        while (!list.Bof() && !matches())
            list.Prior();
    }
    list.EnableControls();
}

void TWordListPage::SearchDown(quint16 field, const QString& text) {
    walk(field, text, true);
}

void TWordListPage::SearchUp(quint16 field, const QString& text) {
    walk(field, text, false);
}

// ---------------------------------------------------------------- installing

void InstallBrowser(TfMain* main) {
    auto* page = new TWordListPage(main);

    auto* constructor = new TConstructorPage(main->actApplyConstr, main->TabSheet10);
    constructor->setObjectName(QStringLiteral("ConstructorPage"));
    auto* layout = new QVBoxLayout(main->TabSheet10);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(constructor);
    page->SelectTextSource = [constructor] { return constructor->SelectText(); };
    QObject::connect(main, &TfMain::SettingsLoaded, constructor,
                     [main, constructor] { constructor->LoadState(main->MainSettings); });
    QObject::connect(main, &TfMain::SettingsSaving, constructor,
                     [main, constructor] { constructor->SaveState(main->MainSettings); });
    QObject::connect(main->actApplyConstr, &QAction::triggered, page, [main, constructor] {
        DM->RefreshTable(-1, constructor->SelectText(), QString());
        main->PageControl2->setCurrentWidget(main->TabSheet4);
        main->ApplyPageShortcuts();
    });
    QObject::connect(constructor, &TConstructorPage::ShowTextRequested, page,
                     [main](const QString& text) {
                         main->MemoSQL->clear();
                         main->MemoSQL->setPlainText(text);
                         main->PageControl4->setCurrentWidget(main->TabSheet11);
                     });
}
