// Clicking a sub-window's close box in its title bar, where its style draws it.
#pragma once

#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

namespace kw::test {

// Points at the close box and clicks it; false when the title bar has none.
inline bool clickCloseBox(QMdiSubWindow* w) {
    QStyleOptionTitleBar opt;
    opt.initFrom(w);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = w->windowFlags();
    opt.titleBarState = int(w->windowState());
    opt.text = w->windowTitle();
    const int titleHeight = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, w);
    const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
    opt.rect = QRect(border, border, w->width() - 2 * border, titleHeight);
    const QRect box =
        w->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, w);
    if (!box.isValid())
        return false;
    // The window presses the control the pointer hovers over; the pointer
    // comes from elsewhere, so the window sees it arrive even when an earlier
    // click left it at the same place.
    QTest::mouseMove(w, w->rect().center());
    QTest::mouseMove(w, box.center());
    QTest::mouseClick(w, Qt::LeftButton, {}, box.center());
    return true;
}

} // namespace kw::test
