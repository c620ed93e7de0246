#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The real executable started as a child process, and poppler's PDF tools.
struct Finished {
    int status = -1; // -1: crashed or did not end in time
    QString out;     // standard output
    QString err;     // standard error
};

// `screen` false removes every display so that a mode must manage without one; true gives
// the offscreen platform to modes that go on with the normal start.
// `environment` adds to or overrides the test's own variables.
Finished runStapelmaus(const QStringList& arguments, bool screen,
                       const QMap<QString, QString>& environment = {});

// The same, with arguments given as bytes (file names that are not UTF-8), in `folder`.
Finished runStapelmausBytes(const QList<QByteArray>& arguments, const QString& folder);

// Standard output of a tool such as pdftotext or pdfinfo.
QString toolOutput(const QString& program, const QStringList& arguments);
