#pragma once

#include <QUrl>
#include <QWidget>
#include <optional>

// The article picture of a pack-list row: the picture scaled to fill on an ivory square
// (radius 8, a 1 px Brand::line edge); while there is no picture (no address, still loading,
// failed) the "photo" symbol in Brand::inkSoft. Only web addresses are fetched.
class JournalThumb : public QWidget {
    Q_OBJECT

public:
    JournalThumb(int size, QWidget* parent = nullptr);

    // The image text of a journal item; anything that is no web address shows the symbol.
    void setImage(const std::optional<QString>& image);
    std::optional<QUrl> url() const { return url_; }
    // Whether the picture is there to be drawn (else the symbol shows).
    bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QUrl> url_;
    int size_;
};
