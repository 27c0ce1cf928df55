// Clicks the close box in an MDI child window's title bar, as the user does.
#pragma once

#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

namespace kw::test {

inline void clickCloseBox(QMdiSubWindow* w) {
    QStyleOptionTitleBar opt;
    opt.initFrom(w);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = w->windowFlags();
    opt.titleBarState = w->windowState();
    opt.text = w->windowTitle();
    const int titleHeight = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, w);
    const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
    opt.rect = QRect(border, border, w->width() - 2 * border, titleHeight);
    const QRect box =
        w->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, w);
    QVERIFY(box.isValid());
    // The window presses the control the pointer hovers over; the pointer
    // comes from elsewhere, so the window sees it arrive even when an earlier
    // click left it at the same place.
    QTest::mouseMove(w, w->rect().center());
    QTest::mouseMove(w, box.center());
    QTest::mouseClick(w, Qt::LeftButton, {}, box.center());
}

} // namespace kw::test
