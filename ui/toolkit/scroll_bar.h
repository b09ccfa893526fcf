#pragma once

#include "skin_image.h"

#include <QScrollBar>
#include <QString>
#include <QStyle>
#include <array>

class QAbstractScrollArea;

// A list's scroll bar drawn from the skin's pictures: the two arrow buttons
// at its ends, the thumb, the grip drawn on the middle of the thumb (the
// layouts call it the rail) and the track behind the whole bar (bk), each in
// a normal, hot, pushed and disabled picture. Qt's scroll bar does the
// scrolling: wheel, keys, repeating arrows, paging on the track and dragging.
// A bar without pictures looks as Qt draws it. A right-click on the bar is
// left to the window, as on the other controls.
class SkinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    enum Part { Button1, Button2, Thumb, Rail, Track, PartCount };
    enum State { Normal, Hot, Pushed, Disabled };

    explicit SkinScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Takes the pictures from an attribute list such as a layout's Default
    // entry for VScrollBar or HScrollBar ("button1normalimage", "thumbhotimage",
    // "railpushedimage", "bkdisabledimage", ...); the list replaces all
    // pictures, an empty one leaves none.
    void SetPictures(const QString& attributeList);
    bool HasPictures() const { return breadth_ > 0; }
    // How thick the bar is: the arrow pictures' size across it.
    int Breadth() const { return breadth_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    State StateOf(Part part) const;
    QRect PartRect(QStyle::SubControl part) const;
    QStyle::SubControl PartAt(const QPoint& pos) const;
    void DrawPart(QPainter& painter, Part part, const QRect& rc) const;
    void FollowPointer(const QPoint& pos, bool over);
    QRect GripRect(const QRect& thumb) const;

    std::array<StateImages, PartCount> pictures_;
    int breadth_ = 0;
    // The pointer over the bar; none when it is elsewhere.
    bool pointerIn_ = false;
    QPoint pointer_;
    // The part held down by the mouse.
    QStyle::SubControl pressed_ = QStyle::SC_None;
};

// Gives a scroll area two SkinScrollBars. Where both bars are shown with
// pictures, the corner between them shows what lies beneath the area.
void UseSkinScrollBars(QAbstractScrollArea* area);
