#pragma once

#include <QWidget>

class BrandButton;
class MessageBanner;
class Store;

// The band under the header that tells the seller what happened to the data files and the
// settings file (a file kept aside and where the copy lies, entries that could not be read,
// settings kept only in memory), each once, until the seller confirms with "Verstanden".
// Hidden and taking no space while there is nothing to tell.
class FileNotices : public QWidget {
    Q_OBJECT

public:
    explicit FileNotices(Store& store, QWidget* parent = nullptr);

    // The most height the banner takes; a longer list of notices scrolls in it.
    static constexpr int bandCap = 120;

    void sync();

private:
    Store& store_;
    MessageBanner* banner_;
    BrandButton* confirm_;
};
