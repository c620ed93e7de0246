#pragma once

#include <QWidget>

class BrandButton;
class MessageBanner;
class Store;

// The band under the header that tells the seller what happened to the data files and the
// settings file (a file kept aside and where the copy lies, entries that could not be read,
// settings kept only in memory), each once, until the seller confirms with "Verstanden".
// Hidden and taking no space while there is nothing to tell.
//
// Every notice is shown whole: as many as fit a quarter of the window, and a line that says
// how many follow; "Verstanden" confirms the ones shown, and the next ones take their place.
class FileNotices : public QWidget {
    Q_OBJECT

public:
    explicit FileNotices(Store& store, QWidget* parent = nullptr);

    // The most height the banner takes; a longer list of notices scrolls in it.
    static constexpr int bandCap = 120;

    void sync();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The notices (from the first) whose wrapped text fits the band's height budget; at least
    // the first.
    QStringList fitting(const QStringList& notices) const;

    // "Verstanden": the notices shown are read; once every notice is, the store drops them.
    void confirm();

    Store& store_;
    MessageBanner* banner_;
    BrandButton* confirm_;
    QStringList shown_;
    // Read by the seller while others still wait to be shown.
    QStringList read_;
};
