// The Help menu on the real main window: each item opens the help window on
// its page, F1 from an editor control opens the search, and while the help is
// open the menus are frozen.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include "app/application.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "help/help_window.h"
#include "panel/widgets.h"
#include "tests/app/app_fixture.h"

using namespace kw;
using namespace kw::test;

// QTest's data columns hold values through Qt's metatype system, so both types are declared to it
// before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(kw::HelpPage)
Q_DECLARE_METATYPE(kw::MenuId)

namespace {

// Gives nullptr when no help window is below the MDI area, so the tests use it both to get the
// window and to see that it has gone.
HelpWindow* helpOf(Fixture& f) {
    return f.app->window().mdiArea()->findChild<HelpWindow*>();
}

} // namespace

class HelpMenuTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs the test of the same name once per row. `focused` is the object name of the
    // widget that must get the focus: the Search row triggers Help_Search and expects the Search
    // page with Help_Keyword focused.
    void itemsOpenTheirPages_data() {
        QTest::addColumn<MenuId>("item");
        QTest::addColumn<HelpPage>("page");
        QTest::addColumn<QString>("focused");
        QTest::newRow("How to use") << MenuId::Help_Howto << HelpPage::Howto << "Pos_Sw";
        QTest::newRow("Search") << MenuId::Help_Search << HelpPage::Search << "Help_Keyword";
        QTest::newRow("About") << MenuId::Help_About << HelpPage::About << "Cmd_About";
    }
    void itemsOpenTheirPages() {
        QFETCH(MenuId, item);
        QFETCH(HelpPage, page);
        QFETCH(QString, focused);
        Fixture f;
        QVERIFY(f.app->startUp());
        QVERIFY(QTest::qWaitForWindowActive(&f.app->window()));
        f.app->window().action(item)->trigger();
        HelpWindow* help = helpOf(f);
        QVERIFY(help);
        QCOMPARE(help->page(), page);
        // The position is asked of the parent, since the help's own pos() is relative to that
        // parent and not to the MDI area.
        QCOMPARE(help->parentWidget()->pos(), QPoint(25, 25));
        // The focus may settle only after some events, so this polls; while no widget has it, the
        // empty name stands in for a null pointer.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                 : QString(),
                     focused);
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::Help);
        for (MenuId menu : {MenuId::File, MenuId::Edit, MenuId::MIDI, MenuId::Tone, MenuId::Windows,
                            MenuId::Help})
            QVERIFY(!f.app->window().menu(menu)->menuAction()->isEnabled());
        QVERIFY(!f.app->editor().isEnabled());
        // The key goes to the widget focused in this row, so closing by Escape is tried from three
        // different controls.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Asks the MDI area afresh on each try, because `help` may point to a deleted window by
        // now.
        QTRY_VERIFY(!helpOf(f));
        QCOMPARE(f.p().windows.OpenDialogName, ModalDialog::None);
        QVERIFY(f.app->window().menu(MenuId::Help)->menuAction()->isEnabled());
        QVERIFY(f.app->editor().Timer1().isActive());
        QVERIFY(f.sent().empty());
    }

    void f1FromAnEditorControlShowsWhatThatControlDoes() {
        Fixture f;
        QVERIFY(f.app->startUp());
        MainWindow& w = f.app->window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* range = f.app->editor().findChild<PanelWidget*>("DCO1_Range");
        // The test never sets this focus itself: start-up must leave it on DCO1_Range, and the
        // later steps rely on it.
        QTRY_VERIFY(range->hasFocus());
        // The blink records the focused control's help number (1 here).
        QTRY_COMPARE(int(f.p().panel->CurrentHelpTopic), 1);
        QTest::keyClick(range, Qt::Key_F1);
        HelpWindow* help = helpOf(f);
        QVERIFY(help);
        QCOMPARE(help->page(), HelpPage::Search);
        auto* keyword = help->findChild<QLineEdit*>("Help_Keyword");
        QTRY_VERIFY(keyword->hasFocus());
        // The keyword names the control, whose text the description shows;
        // the topics stay as they are and none is selected.
        QCOMPARE(keyword->text(), QString("DCO1 range"));
        auto* list = help->findChild<QListWidget*>("Help_KeyList");
        QCOMPARE(list->count(), 23);
        QVERIFY(!list->currentItem());
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(help->findChild<QLabel*>("Help_Description")->text(),
                 QString("DCO1 range (RANGE)\n"
                         "Sets the octave DCO-1 sounds in, from 16' (lowest) to 2' (highest).\n"
                         "Positions, from the lowest up: 16', 8', 4', 2'"));
        // F1 again is frozen with the Help menu; typing starts the search.
        QTest::keyClick(keyword, Qt::Key_F1);
        // Counts the windows, because helpOf would return one of them and hide a second.
        QCOMPARE(w.mdiArea()->findChildren<HelpWindow*>().size(), qsizetype(1));
        // Without this the "m" would not stand alone as the search text, since the field holds
        // "DCO1 range".
        keyword->clear();
        QTest::keyClicks(keyword, "m");
        QCOMPARE(list->currentItem()->text(), QString("Matrix"));
        QTest::keyClick(keyword, Qt::Key_Escape);
        QTRY_VERIFY(!helpOf(f));
        // Closing must hand the focus back to the control F1 was pressed on.
        QTRY_VERIFY(range->hasFocus());
    }
};

QTEST_MAIN(HelpMenuTest)
#include "test_help_menu.moc"
