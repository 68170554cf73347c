#pragma once
// A picture a dialog paints as its background: either a decoded image or a
// source that decodes only the part being painted. The high-density skins'
// backgrounds are the latter: kept decoded they would hold megabytes each for
// a window that mostly shows other controls over them.
#include <QImage>
#include <QRect>
#include <QRegion>

#include <memory>

class QPainter;

namespace vela::ui {

// Where a picture's pixels come from when they are not held decoded.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    // In pixels; the size in window coordinates is this divided by the ratio.
    virtual QSize size() const = 0;
    virtual int devicePixelRatio() const = 0;
    virtual bool hasAlpha() const = 0;
    // Paints the picture stretched over `target`, at least where `exposed`
    // (window coordinates, like `target`) meets it.
    virtual void draw(QPainter &p, const QRect &target, const QRegion &exposed) const = 0;
    // The pixels under `area` (the picture's own window coordinates), marked
    // with the ratio they are drawn for.
    virtual QImage copy(const QRect &area) const = 0;
};

class Picture {
public:
    Picture() = default;
    // Implicit: every image is a picture.
    Picture(const QImage &image) : image_(image) {}
    explicit Picture(std::shared_ptr<const PictureSource> source) : source_(std::move(source)) {}

    bool isNull() const { return source_ ? false : image_.isNull(); }
    // In pixels.
    QSize size() const;
    // In window coordinates.
    QSize logicalSize() const;
    bool hasAlpha() const;
    // The whole picture decoded.
    QImage toImage() const;
    // The pixels under `area` (window coordinates of the picture).
    QImage copy(const QRect &area) const;
    // Stretched over `target`; only `exposed` needs to be right afterwards.
    void draw(QPainter &p, const QRect &target, const QRegion &exposed) const;

private:
    QImage image_;
    std::shared_ptr<const PictureSource> source_;
};

} // namespace vela::ui
