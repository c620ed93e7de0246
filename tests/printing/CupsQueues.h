#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The private CUPS scheduler that scripts/services/cups.sh starts for the tests.
namespace CupsQueues {

// Empty when the scheduler is not running; the test then fails with a hint.
QString labelQueue();
QString labelOutput();
QString pdfQueue();
QString pdfOutput();
QString missingSchedulerHint();

// Waits until the queue has no pending job and gives the id of its newest completed job
// (0 when there is none, -1 when a job is still pending after a minute).
int settledJob(const QString& queue);
// The same wait; the ids of all its completed jobs, oldest first ({-1} when one is pending).
QList<int> settledJobs(const QString& queue);
// The attributes of a job as the scheduler keeps them (ipptool), name to value text.
QMap<QString, QString> jobAttributes(int jobId);
// The file a job sent to the scheduler, as the scheduler keeps it in its spool.
QString jobDocument(int jobId);

} // namespace CupsQueues
