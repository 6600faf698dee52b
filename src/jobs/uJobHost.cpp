/*
 * Passes a job's progress calls to the dialog's bar, which must be set by then.
 */
#include "uJobHost.h"

#include <QProgressBar>

#include <algorithm>

void TDialogJobHost::ProgressShow() {
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->show();
}

void TDialogJobHost::ProgressMax(int max) {
    // Qt shows a range of 0 to 0 as a busy indicator.
    progressBar_->setMaximum(std::max(max, 1));
}

void TDialogJobHost::ProgressPos(int pos) {
    progressBar_->setValue(pos);
}

void TDialogJobHost::ProgressHide() {
    progressBar_->hide();
    progressBar_->setValue(0);
}
