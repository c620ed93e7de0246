#pragma once

#include <QUrl>
#include <QWidget>
#include <optional>

class QPainter;

// The square article picture: the picture scaled to fill and cropped, on a Brand::ivory fill
// while it loads or when it cannot be loaded; without an address a package symbol on ivory.
// Rounded (radius 12 above an edge of 60, else 8) with a 1 px Brand::line border inside.
class Thumb : public QWidget {
    Q_OBJECT

public:
    Thumb(std::optional<QUrl> url, int size, QWidget* parent = nullptr);

    void setUrl(std::optional<QUrl> url);
    void setEdge(int size);
    std::optional<QUrl> url() const { return url_; }
    int edge() const { return size_; }

    static qreal radius(int size) { return size > 60 ? 12 : 8; }

    // Draws a thumb into `box` (square); cards draw theirs this way. Asks the shared image
    // loader for the picture, which starts fetching it when it is not there yet.
    static void draw(QPainter& painter, const QRectF& box, const std::optional<QUrl>& url);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QUrl> url_;
    int size_;
};
