// Input_Dlg and Ask_Input: what each way of closing it answers.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "app/input_dialog.h"
#include "app/qt_prompter.h"

using namespace kw;

namespace {

// Runs `act` on the prompt once it is shown, then returns Ask_Input's answer.
QString askWith(const QString& defaultText, std::function<void(InputDialog*)> act) {
    // The timer has to be set before Ask_Input, which does not return until the prompt is closed:
    // it fires inside the prompt's own event loop. `act` must therefore close the dialog, or the
    // call below never ends.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<InputDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        act(dlg);
    });
    return Ask_Input(nullptr, "Please enter a name:", "Create new folder", defaultText);
}

} // namespace

class InputDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the box straight after setUp, without showing it. The default text is selected so
    // that typing replaces it.
    void layoutAndDefaultTextSelected() {
        InputDialog dlg;
        dlg.setUp("Message", "Caption", "folder");
        QCOMPARE(dlg.size(), QSize(229, 136));
        QCOMPARE(dlg.windowTitle(), QString("Caption"));
        QCOMPARE(dlg.messageLabel()->text(), QString("Message"));
        QCOMPARE(dlg.textBox()->selectedText(), QString("folder"));
        QCOMPARE(dlg.findChild<QPushButton*>("Input_OK")->text(), QString("Ok"));
        QVERIFY(dlg.findChild<QPushButton*>("Input_OK")->isDefault());
        QCOMPARE(dlg.findChild<QPushButton*>("Input_Cancel")->text(), QString("Cancel"));
    }

    // The whole message shows: the box keeps its 229 x 136 where the message
    // fits, and grows, within the screen, where it does not. Run at 1x and at
    // 2x device pixel ratio.
    void boxFitsItsMessage_data() {
        QTest::addColumn<QString>("message");
        // True only for a message that fits the box at its normal size; that row also has its
        // exact geometry compared.
        QTest::addColumn<bool>("seedSize");
        QTest::newRow("short") << "Please enter a name:" << true;
        QTest::newRow("new folder")
            << QString::fromUtf8("Please enter a name for the new folder in:\n/home/zoë/Music/"
                                 "JX-8P/Tones/Factory and own banks/")
            << false;
        QTest::newRow("name taken") << "A folder or file of the given name already "
                                       "exists!!\n\nPlease enter another name:"
                                    << false;
        // The path offers word wrap no blanks to break at, so this row tries the width as well as
        // the height.
        QTest::newRow("path without blanks")
            << "Please enter a name for the new folder in:\n/media/usb-stick/Knobwerk/Tones/"
               "2026-12-19-session-recordings/factory-banks/"
            << false;
        QString paragraph;
        for (int i = 0; i < 16; ++i)
            paragraph += QString("Sentence %1 of a long message that needs many lines. ").arg(i);
        // The sentences end in a blank each; trimming drops the last one so the message does not
        // end in white space.
        QTest::newRow("long paragraph") << paragraph.trimmed() << false;
    }
    void boxFitsItsMessage() {
        QFETCH(QString, message);
        QFETCH(bool, seedSize);
        InputDialog dlg;
        dlg.setUp(message, "Create new folder", "New Folder");
        QLabel* label = dlg.messageLabel();
        QCOMPARE(label->text(), message);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The text as Qt lays it out in the label, and where its last line is.
        const QFontMetrics fm = label->fontMetrics();
        // What remains after the margin is taken off on all four sides is the area the label has
        // for its text.
        const int m = label->margin();
        const QRect text = label->contentsRect().adjusted(m, m, -m, -m);
        // The height of 1 << 20 is no limit in practice, so only the width shapes the result and
        // its height is what the wrapped message really needs.
        const QRect laidOut = fm.boundingRect(QRect(0, 0, text.width(), 1 << 20),
                                              Qt::TextWordWrap | int(label->alignment()), message);
        // In the dialog's coordinates. For example, a label at y 8, a text area starting at 0 and
        // three lines of 15 pixels give 8 + 0 + 45 - 15 = 38.
        const int lastLineTop = label->y() + text.top() + laidOut.height() - fm.height();
        // The rendered pixels: the message's last line is drawn, inside the label.
        const QImage shot = dlg.grab().toImage();
        // The image is in device pixels while widget geometry is in logical ones. At a ratio of 2
        // a label at 8,8 of 213 x 52 is found at 16,16 with 426 x 104.
        const qreal dpr = shot.devicePixelRatio();
        // Makes sure that a run meant for 2x is really drawn at 2x and does not just repeat the 1x
        // run.
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == "2")
            QCOMPARE(dpr, 2.0);
        // Cyan on black: a pixel of the text has its green well lit.
        const QRect inLabel(QPoint(int(label->x() * dpr), int(label->y() * dpr)),
                            label->size() * dpr);
        // Rows are scanned downwards, so this ends as the lowest row with a lit pixel. It stays -1
        // when nothing is drawn, which fails the check below.
        int lowest = -1;
        for (int y = inLabel.top(); y <= inLabel.bottom(); ++y)
            for (int x = inLabel.left(); x <= inLabel.right(); ++x)
                if (qGreen(shot.pixel(x, y)) > 128)
                    lowest = y;
        // `lowest` is in device pixels and lastLineTop in logical ones, so one is scaled for the
        // comparison and the other is scaled back for the failure text.
        QVERIFY2(lowest >= lastLineTop * dpr,
                 qPrintable(QString("text drawn down to %1, its last line from %2")
                                .arg(lowest / dpr)
                                .arg(lastLineTop)));
        QVERIFY2(laidOut.width() <= text.width() && laidOut.height() <= text.height(),
                 qPrintable(QString("%1 x %2 in %3 x %4")
                                .arg(laidOut.width())
                                .arg(laidOut.height())
                                .arg(text.width())
                                .arg(text.height())));
        // The label's own idea of the height it needs, as a second measure beside the font
        // metrics.
        QVERIFY(label->heightForWidth(label->width()) <= label->height());
        // The box's own layout where the message fits.
        auto* ok = dlg.findChild<QPushButton*>("Input_OK");
        auto* cancel = dlg.findChild<QPushButton*>("Input_Cancel");
        if (seedSize) {
            QCOMPARE(dlg.size(), QSize(229, 136));
            // The label's 213 pixels with 8 on either side make up the width of 229.
            QCOMPARE(label->geometry(), QRect(8, 8, 213, 52));
            QCOMPARE(dlg.textBox()->geometry(), QRect(8, 66, 213, 22));
            QCOMPARE(ok->geometry(), QRect(38, 98, 70, 26));
            QCOMPARE(cancel->geometry(), QRect(122, 98, 70, 26));
        }
        // Text box and buttons below the message, side by side, all inside the box.
        QVERIFY(dlg.textBox()->y() > label->geometry().bottom());
        // bottom() is the last row inside the rectangle, so a greater y means no overlap: in the
        // normal layout the text box ends at 66 + 22 - 1 = 87 and the buttons start at 98.
        QVERIFY(ok->y() > dlg.textBox()->geometry().bottom());
        QCOMPARE(cancel->y(), ok->y());
        QVERIFY(cancel->x() > ok->geometry().right());
        // The casts give the list one element type; the three widget classes would not deduce to a
        // common one.
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(dlg.textBox()),
                           static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
            QVERIFY2(dlg.rect().contains(w->geometry()), qPrintable(w->objectName()));
        // The box lies within the screen.
        const QRect room = dlg.screen()->availableGeometry();
        // For a top-level window geometry() is in screen coordinates, as availableGeometry() is,
        // so the two can be compared directly.
        QVERIFY2(room.contains(dlg.geometry()), qPrintable(QString("%1,%2 %3 x %4 on %5 x %6")
                                                               .arg(dlg.x())
                                                               .arg(dlg.y())
                                                               .arg(dlg.width())
                                                               .arg(dlg.height())
                                                               .arg(room.width())
                                                               .arg(room.height())));
    }

    void promptTextIsReadable() {
        // The prompt's text against what is really drawn behind it: at
        // least 4.5 : 1, and the text itself on screen.
        InputDialog dlg;
        dlg.setUp("Please enter a name:", "Create new folder", "folder");
        const QImage shot = dlg.grab().toImage();
        const QRect r = dlg.messageLabel()->geometry();
        // The background is sampled near the label's lower right corner, which this short message
        // must leave free of text.
        const QColor back = shot.pixelColor(r.right() - 1, r.bottom() - 1);
        const QColor text = dlg.messageLabel()->palette().color(QPalette::WindowText);
        // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted,
        // with green counting most. Black gives 0 and white 1.
        auto luminance = [](const QColor& c) {
            auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        const double a = luminance(back);
        const double b = luminance(text);
        // The lighter colour goes on top whichever it is, so the ratio is never below 1. Cyan on
        // black has luminances 0.7874 and 0, which gives 0.8374 / 0.05, about 16.7.
        const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QString("contrast %1 : 1").arg(contrast)));
        // One pixel of exactly the palette's colour is enough; smoothed glyph edges are blends and
        // do not count.
        bool drawn = false;
        for (int y = r.top(); y <= r.bottom() && !drawn; ++y)
            for (int x = r.left(); x <= r.right() && !drawn; ++x)
                drawn = shot.pixelColor(x, y) == text;
        QVERIFY(drawn);
    }

    // The typed text replaces the selected default, and its blanks, two in front and one behind,
    // must come back untrimmed.
    void okReturnsTheTextAsTyped() {
        QString answer = askWith("folder", [](InputDialog* d) {
            QTest::keyClicks(d->textBox(), "  my songs ");
            QTest::mouseClick(d->findChild<QPushButton*>("Input_OK"), Qt::LeftButton);
        });
        QCOMPARE(answer, QString("  my songs "));
    }

    // Return is pressed in the text box, not on the button, and nothing is typed first, so the
    // default itself is the answer.
    void enterConfirmsTheDefault() {
        QString answer = askWith(
            "folder", [](InputDialog* d) { QTest::keyClick(d->textBox(), Qt::Key_Return); });
        QCOMPARE(answer, QString("folder"));
    }

    void prompterTextsAreUtf8() {
        // Paths and device names beyond ASCII show as they are, and typed
        // text comes back as UTF-8.
        QtPrompter prompter;
        QString shown;
        QString title;
        // message() blocks until the box is closed, so its texts are copied out while it is up and
        // accept() then lets the call return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = box->text();
            title = box->windowTitle();
            box->accept();
        });
        prompter.message("File not found: /home/zoë/tön.syx", "kwÜmlaut-Gerät:in", Icon::None,
                         Buttons::Ok);
        QCOMPARE(shown, QString::fromUtf8("File not found: /home/zoë/tön.syx"));
        QCOMPARE(title, QString::fromUtf8("kwÜmlaut-Gerät:in"));

        // Set only after the first call has returned, so the active modal widget it finds is the
        // input dialog. `title` now takes the text box's content, not a window title.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<InputDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            shown = dlg->messageLabel()->text();
            title = dlg->textBox()->text();
            // Replaces the default, so the answer checked below can only come from this text.
            dlg->textBox()->setText(QString::fromUtf8("Lieder für zoë"));
            dlg->findChild<QPushButton*>("Input_OK")->click();
        });
        const std::string typed = prompter.input("Name für", "Neuer Ordner", "zoë");
        QCOMPARE(shown, QString::fromUtf8("Name für"));
        QCOMPARE(title, QString::fromUtf8("zoë"));
        // Compares std::string with std::string, so the returned bytes themselves must match, not
        // just the characters they decode to.
        QCOMPARE(typed, std::string("Lieder für zoë"));
    }

    // The number picks the way out in the test: 0 clicks Cancel, 1 presses Escape in the text box,
    // 2 closes the window.
    void cancelEscapeAndCloseBoxAnswerEmpty_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void cancelEscapeAndCloseBoxAnswerEmpty() {
        QFETCH(int, how);
        // An earlier confirmed answer must not leak into this one.
        QCOMPARE(askWith("first",
                         [](InputDialog* d) { d->findChild<QPushButton*>("Input_OK")->click(); }),
                 QString("first"));
        // The box holds "folder" when it is closed, so an empty answer shows that the default was
        // dropped and not merely that the box was blank.
        QString answer = askWith("folder", [how](InputDialog* d) {
            if (how == 0)
                QTest::mouseClick(d->findChild<QPushButton*>("Input_Cancel"), Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(d->textBox(), Qt::Key_Escape);
            else
                d->close();
        });
        // A null and an empty QString compare equal, so this accepts either.
        QCOMPARE(answer, QString());
    }
};

// Supplies main() with the QApplication that the widgets need, then runs the private slots as
// tests.
QTEST_MAIN(InputDialogTest)
#include "test_input_dialog.moc"
