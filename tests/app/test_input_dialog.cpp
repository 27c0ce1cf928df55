// Input_Dlg and Ask_Input: what each way of closing it answers.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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

    void promptTextIsReadable() {
        // The prompt's text against what is really drawn behind it: at
        // least 4.5 : 1, and the text itself on screen.
        InputDialog dlg;
        dlg.setUp("Please enter a name:", "Create new folder", "folder");
        const QImage shot = dlg.grab().toImage();
        const QRect r = dlg.messageLabel()->geometry();
        const QColor back = shot.pixelColor(r.right() - 1, r.bottom() - 1);
        const QColor text = dlg.messageLabel()->palette().color(QPalette::WindowText);
        auto luminance = [](const QColor& c) {
            auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        const double a = luminance(back);
        const double b = luminance(text);
        const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QString("contrast %1 : 1").arg(contrast)));
        bool drawn = false;
        for (int y = r.top(); y <= r.bottom() && !drawn; ++y)
            for (int x = r.left(); x <= r.right() && !drawn; ++x)
                drawn = shot.pixelColor(x, y) == text;
        QVERIFY(drawn);
    }

    void okReturnsTheTextAsTyped() {
        QString answer = askWith("folder", [](InputDialog* d) {
            QTest::keyClicks(d->textBox(), "  my songs ");
            QTest::mouseClick(d->findChild<QPushButton*>("Input_OK"), Qt::LeftButton);
        });
        QCOMPARE(answer, QString("  my songs "));
    }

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

        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<InputDialog*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            shown = dlg->messageLabel()->text();
            title = dlg->textBox()->text();
            dlg->textBox()->setText(QString::fromUtf8("Lieder für zoë"));
            dlg->findChild<QPushButton*>("Input_OK")->click();
        });
        const std::string typed = prompter.input("Name für", "Neuer Ordner", "zoë");
        QCOMPARE(shown, QString::fromUtf8("Name für"));
        QCOMPARE(title, QString::fromUtf8("zoë"));
        QCOMPARE(typed, std::string("Lieder für zoë"));
    }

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
        QString answer = askWith("folder", [how](InputDialog* d) {
            if (how == 0)
                QTest::mouseClick(d->findChild<QPushButton*>("Input_Cancel"), Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(d->textBox(), Qt::Key_Escape);
            else
                d->close();
        });
        QCOMPARE(answer, QString());
    }
};

QTEST_MAIN(InputDialogTest)
#include "test_input_dialog.moc"
