// Handing a finished document to one of the system's printer queues (CUPS) and
// following the job far enough to know the queue took it.
#pragma once

#include <QByteArray>
#include <QString>

// Sends pdf to the queue as one print job named title. True with the job's number
// in job once the queue has the whole document and has not thrown the job out;
// otherwise false with the system's reason in error, and no job is left behind.
bool SubmitPdfJob(const QString& queue, const QString& title, const QByteArray& pdf, int* job,
                  QString* error);
