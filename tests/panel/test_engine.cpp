// The panel control engine on its own: fake controls and hooks, no widgets.
#include <QTest>
#include <array>
#include <memory>
#include <vector>

#include "core/numbers.h"
#include "core/program.h"
#include "panel/engine.h"
#include "tests/panel/suites.h"

using namespace kw;

namespace {

// Stands in for a widget: it keeps what the engine does to it (place, picture, shown state, focus
// requests) in public members that the tests read back directly. It draws nothing and sends no
// events, so a test must call the panel functions itself.
class FakeControl : public PanelControl {
public:
    // Kind and engine are members of the base class, so they are set in the body, not in the
    // initializer list. The engine pointer may be left null; Rig::control passes p.panel.
    FakeControl(ControlKind k, int l, int tp, PanelState* e = nullptr) : left_(l), top_(tp) {
        kind = k;
        engine = e;
    }
    int left() const override { return left_; }
    int top() const override { return top_; }
    void setLeft(int l) override { left_ = l; }
    void setTop(int t) override { top_ = t; }
    void showPicture(Picture p) override { picture = p; }
    void setShown(bool s) override { shown = s; }
    // Counts the request but moves no focus: FocusedControl stays as it was until a test calls
    // panelFocusIn.
    void takeFocus() override { ++focusTaken; }
    int left_, top_;
    // No test expects picture index -1, so a picture comparison can pass only after the engine has
    // really painted the control.
    Picture picture{Picture::Set::Buttons, -1};
    bool shown = true;
    int focusTaken = 0;
};

// One recorded hook call. Equality covers all three members, so comparing two vectors of calls
// checks which hooks ran, with what values and in what order.
struct Call {
    char op; // 'C' commit, 'S' store, 'X' send
    int parameter;
    int value;
    bool operator==(const Call&) const = default;
};

// Stores into its own values; storing is an edit of the tone, as the
// windows' hooks make it.
class FakeHooks : public PanelHooks {
public:
    // Keeps a reference to the tone, so the tone must outlive the hooks; Rig declares its Program
    // first for this reason.
    explicit FakeHooks(ToneModel& tone) : tone_(tone) {}
    // Indexed by parameter number without a bounds check, so a test must use parameters below 64.
    // Setting an element directly gives a start value without logging a call or marking the tone
    // as edited.
    std::array<uint8_t, 64> values{};
    std::vector<Call> calls;
    uint8_t Value(uint8_t n) override { return values[n]; }
    // Does the same as Store except for the logged letter, which is how a test tells which of the
    // two hooks the engine chose.
    void Commit(uint8_t n, uint8_t v) override {
        values[n] = v;
        tone_.markSaved(false);
        calls.push_back({'C', n, v});
    }
    void Store(uint8_t n, uint8_t v) override {
        values[n] = v;
        tone_.markSaved(false);
        calls.push_back({'S', n, v});
    }
    // Logs the value held at the moment of sending and changes nothing, so an 'X' entry with the
    // new value shows that the store came first.
    void Send(uint8_t n) override { calls.push_back({'X', n, values[n]}); }

private:
    ToneModel& tone_;
};

// One control of each kind, bound to fake hooks.
struct Rig {
    // The order of the members matters: the engine and the hooks are built from p, so p comes
    // first. Destruction runs backwards, so the bindings and controls go while the engine and the
    // Program still exist.
    Program p;
    PanelEngine engine{p};
    FakeHooks hooks{p.tone};
    // Controls and bindings point at each other with raw pointers. Holding them through unique_ptr
    // keeps their addresses fixed when these vectors grow.
    std::vector<std::unique_ptr<FakeControl>> owned;
    std::vector<std::unique_ptr<PanelBinding>> bindings;

    FakeControl* control(ControlKind kind, int left, int top) {
        owned.push_back(std::make_unique<FakeControl>(kind, left, top, p.panel));
        return owned.back().get();
    }
    // Links both ways: the binding gets its control and the control its binding. Further controls
    // of the same binding, such as a knob handle or the LEDs, must have their binding pointer set
    // by the caller.
    PanelBinding& bind(PanelControl* c, ControlKind kind, int parameter) {
        bindings.push_back(std::make_unique<PanelBinding>());
        PanelBinding& b = *bindings.back();
        b.control = c;
        b.kind = kind;
        b.parameter = static_cast<uint8_t>(parameter);
        b.hooks = &hooks;
        c->binding = &b;
        return b;
    }
    // Builds a slider on parameter 34 whose track ends at 232, the same top the control starts
    // with. The value goes in before Place_Slider, so the slider starts where its value belongs
    // and the call log is still empty.
    PanelBinding& slider(int value, int pageStep = 16) {
        PanelBinding& b = bind(control(ControlKind::Slider, 19, 232), ControlKind::Slider, 34);
        b.bottom = 232;
        b.pageStep = static_cast<uint8_t>(pageStep);
        hooks.values[34] = static_cast<uint8_t>(value);
        Place_Slider(b);
        return b;
    }
    // Parameter and top have defaults for the usual single switch; a test with two switches passes
    // another parameter so that the log can tell them apart.
    PanelBinding& lever(int value, int positions, int parameter = 11, int top = 32) {
        PanelBinding& b =
            bind(control(ControlKind::LeverLeft, 19, top), ControlKind::LeverLeft, parameter);
        b.top = static_cast<int16_t>(top);
        b.positions = positions;
        // The highest value that keys can reach. With three positions the top band begins at 64
        // and the keys stop there, so Home gives 64; with four, Home gives 127.
        b.keyMaximum = positions == 3 ? 64 : 127;
        hooks.values[parameter] = static_cast<uint8_t>(value);
        Place_Switch(b);
        return b;
    }
    // Builds a knob from two controls, the knob itself and its handle, which share one binding.
    // Both the fine and the coarse form use parameter 13, so two knobs in one Rig would share
    // their value.
    PanelBinding& knob(int value, bool fine) {
        PanelBinding& b = bind(control(fine ? ControlKind::FineKnob : ControlKind::Knob1, 32, 102),
                               fine ? ControlKind::FineKnob : ControlKind::Knob1, 13);
        b.handle = control(b.kind, 12, 6);
        b.handle->binding = &b;
        b.degreesPerUnit = fine ? 3 : 12;
        hooks.values[13] = static_cast<uint8_t>(value);
        // Focus comes last, when handle, scale and value are ready. It is needed because
        // Place_Knob_Handle moves a handle only while a knob has the focus.
        panelFocusIn(p, b);
        return b;
    }
    // The downcasts here and in of() hold because Rig::control makes nothing but FakeControl
    // objects.
    FakeControl& handleOf(PanelBinding& b) { return static_cast<FakeControl&>(*b.handle); }
    FakeControl& of(PanelBinding& b) { return static_cast<FakeControl&>(*b.control); }
};

// A six-LED selector, LED 0 on top, storing the codes 0 1 2 4 5 6.
PanelBinding& leds(Rig& r, bool firstOnTop = true, int count = 6) {
    // This control only fills the binding's control member; the LEDs that are clicked and painted
    // are the separate ones made in the loop.
    PanelBinding& b = r.bind(r.control(ControlKind::Led, 152, 17), ControlKind::Led, 3);
    // The codes skip 3, so from the fourth LED on, index and code differ and a test can see which
    // one was committed. There are six codes, so count must not exceed 6.
    static const uint8_t codes[] = {0, 1, 2, 4, 5, 6};
    for (int i = 0; i < count; ++i) {
        // LEDs stand 15 pixels apart. With LED 0 on top, six of them run down from 17 to 92;
        // otherwise LED 0 is at 62 and four of them run up to 17.
        FakeControl* led = r.control(ControlKind::Led, 152, firstOnTop ? 17 + 15 * i : 62 - 15 * i);
        led->binding = &b;
        b.leds.leds.push_back(led);
        b.leds.values.push_back(codes[i]);
    }
    b.leds.firstOnTop = firstOnTop;
    return b;
}

// The kind whose Tag text is `tag`.
ControlKind kindOfTag(const QString& tag) {
    // Searches backwards by asking controlTag for the text of each listed kind and returns the
    // first match, or None if the text fits no kind in the list.
    for (ControlKind k : {ControlKind::Slider, ControlKind::LeverLeft, ControlKind::LeverRight,
                          ControlKind::Knob1, ControlKind::Knob2, ControlKind::KnobH,
                          ControlKind::FineKnob, ControlKind::PatchFineKnob, ControlKind::Led})
        if (tag.toStdString() == controlTag(k))
            return k;
    return ControlKind::None;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that need panel state build their own Rig, so nothing carries over
// from one test or row to the next.
class EngineTest : public QObject {
    Q_OBJECT
private slots:
    // Rows cover the steps, both ends of the range and keys a slider ignores. A used key commits
    // even if the value stays the same, as with PageUp at 127. Near an end the sum is clamped: 120
    // + 10 gives 127, and 5 - 10 gives 0.
    void sliderKeysClampCommitAndPlace_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("pageStep");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("committed");
        QTest::newRow("PageUp at 127 commits 127 again")
            << 127 << 16 << int(PanelKey::PageUp) << 127 << true;
        QTest::newRow("PageUp adds the page step")
            << 100 << 16 << int(PanelKey::PageUp) << 116 << true;
        QTest::newRow("patch page step 10 stops at 127")
            << 120 << 10 << int(PanelKey::PageUp) << 127 << true;
        QTest::newRow("PageDown stops at 0") << 5 << 10 << int(PanelKey::PageDown) << 0 << true;
        QTest::newRow("Home") << 3 << 16 << int(PanelKey::Home) << 127 << true;
        QTest::newRow("End") << 90 << 16 << int(PanelKey::End) << 0 << true;
        QTest::newRow("Up") << 50 << 16 << int(PanelKey::Up) << 51 << true;
        QTest::newRow("keypad plus") << 50 << 16 << int(PanelKey::KeypadPlus) << 51 << true;
        QTest::newRow("keypad minus at 0") << 0 << 16 << int(PanelKey::KeypadMinus) << 0 << true;
        QTest::newRow("Down") << 50 << 16 << int(PanelKey::Down) << 49 << true;
        QTest::newRow("Left is not a slider key") << 50 << 16 << int(PanelKey::Left) << 50 << false;
        QTest::newRow("Right is not a slider key")
            << 50 << 16 << int(PanelKey::Right) << 50 << false;
        QTest::newRow("0 is not a slider key") << 50 << 16 << int(PanelKey::Zero) << 50 << false;
    }
    void sliderKeysClampCommitAndPlace() {
        QFETCH(int, start);
        QFETCH(int, pageStep);
        QFETCH(int, key);
        QFETCH(int, value);
        QFETCH(bool, committed);
        Rig r;
        PanelBinding& b = r.slider(start, pageStep);
        r.of(b).setTop(-1); // placed again in every case
        panelKey(r.p, b, PanelKey(key));
        QCOMPARE(int(r.hooks.values[34]), value);
        if (committed)
            QCOMPARE(r.hooks.calls, (std::vector<Call>{{'C', 34, value}}));
        else
            QVERIFY(r.hooks.calls.empty());
        // The track is 80 pixels long and the division truncates: 116 * 80 / 127 is 73, so the top
        // is 159. Ignored keys are checked too: 50 gives 31 and a top of 201, although the slider
        // had been moved to -1.
        QCOMPARE(r.of(b).top(), 232 - value * 80 / 127);
    }

    // The top is 437 minus value * 80 / 127, cut to a whole number: 1 gives 0.63 and stays at 437,
    // 2 gives 1.26 and moves up one pixel, 64 gives 40.3 and lands on 397.
    void sliderTopsOnTheTrack_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("top");
        QTest::newRow("0 at the bottom") << 0 << 437;
        QTest::newRow("1 still at the bottom") << 1 << 437;
        QTest::newRow("2 one up (truncating)") << 2 << 436;
        QTest::newRow("64 halfway") << 64 << 397;
        QTest::newRow("126") << 126 << 358;
        QTest::newRow("127 at the top") << 127 << 357;
        // The value is limited to 127 before scaling; without that, 200 would give 125 pixels and
        // a top of 312, far above the end of the track.
        QTest::newRow("a file byte above the scale stays on the track") << 200 << 357;
    }
    void sliderTopsOnTheTrack() {
        QFETCH(int, value);
        QFETCH(int, top);
        QCOMPARE(sliderTop(437, value), top);
    }

    // The pointer is reported at the same place, 10 above, six times. Each move adds that distance
    // to the value stored by the move before, not to the value at the press, so 80 climbs by tens
    // until 120 + 10 is cut to 127.
    void sliderDragHeldAboveRaisesByDistancePerMove() {
        Rig r;
        PanelBinding& b = r.slider(80);
        std::vector<int> seen;
        for (int i = 0; i < 6; ++i) {
            panelMouseMove(r.p, b, 8, -10, true);
            seen.push_back(r.hooks.values[34]);
            QCOMPARE(r.of(b).top(), 232 - r.hooks.values[34] * 80 / 127);
        }
        QCOMPARE(seen, (std::vector<int>{90, 100, 110, 120, 127, 127}));
        QCOMPARE(r.hooks.calls.back(), (Call{'C', 34, 127}));
        QCOMPARE(int(r.hooks.calls.size()), 6); // every move commits
    }

    void sliderDragBelowLowersAndRoundsDown() {
        Rig r;
        PanelBinding& b = r.slider(10);
        panelMouseMove(r.p, b, 8, 3.5, true); // 6.5 rounds down
        QCOMPARE(int(r.hooks.values[34]), 6);
        // From 6, a move 40 below would give -34, which is clamped to 0.
        panelMouseMove(r.p, b, 8, 40, true);
        QCOMPARE(int(r.hooks.values[34]), 0);
    }

    // The last argument says whether the button is down. Both moves are large enough to change the
    // values if it were ignored. The empty log also shows that building and focusing the controls
    // commits nothing.
    void moveWithoutButtonDoesNothing() {
        Rig r;
        PanelBinding& s = r.slider(10);
        PanelBinding& k = r.knob(56, false);
        panelMouseMove(r.p, s, 8, -50, false);
        panelMouseMove(r.p, k, 40, 0, false);
        QVERIFY(r.hooks.calls.empty());
    }

    // A key steps by one band of 32 and is then clamped: 100 + 32 = 132 becomes 127, and 20 - 32
    // becomes 0. The lever stands 10 pixels lower for each band below the highest, so 40 - 32 = 8
    // falls in the lowest of four bands, at offset 30.
    void switchKeysStepByBandsAndCap_data() {
        QTest::addColumn<int>("positions");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<int>("offset"); // Top below the highest position
        QTest::newRow("100 PageUp gives 127, not 132")
            << 4 << 100 << int(PanelKey::PageUp) << 127 << true << 0;
        QTest::newRow("127 Up stays 127") << 4 << 127 << int(PanelKey::Up) << 127 << true << 0;
        QTest::newRow("20 PageDown gives 0")
            << 4 << 20 << int(PanelKey::PageDown) << 0 << true << 30;
        QTest::newRow("40 Down gives 8") << 4 << 40 << int(PanelKey::Down) << 8 << true << 30;
        QTest::newRow("keypad plus 40 gives 72")
            << 4 << 40 << int(PanelKey::KeypadPlus) << 72 << true << 10;
        QTest::newRow("keypad minus 100 gives 68")
            << 4 << 100 << int(PanelKey::KeypadMinus) << 68 << true << 10;
        QTest::newRow("Home") << 4 << 0 << int(PanelKey::Home) << 127 << true << 0;
        QTest::newRow("End") << 4 << 127 << int(PanelKey::End) << 0 << true << 30;
        QTest::newRow("three positions: 64 PageUp stays 64")
            << 3 << 64 << int(PanelKey::PageUp) << 64 << true << 0;
        QTest::newRow("three positions: Home gives 64")
            << 3 << 0 << int(PanelKey::Home) << 64 << true << 0;
        // 40 + 32 = 72 is above the key limit of a three-position switch, so it is cut to 64.
        QTest::newRow("three positions: 40 Up gives 64")
            << 3 << 40 << int(PanelKey::Up) << 64 << true << 0;
        // The value stays 40, but offset 20 is still expected, because the lever is placed again
        // even after a key it does not use.
        QTest::newRow("Left is no switch key")
            << 4 << 40 << int(PanelKey::Left) << 40 << false << 20;
    }
    void switchKeysStepByBandsAndCap() {
        QFETCH(int, positions);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, value);
        QFETCH(bool, committed);
        QFETCH(int, offset);
        Rig r;
        PanelBinding& b = r.lever(start, positions);
        r.of(b).setTop(-1);
        panelKey(r.p, b, PanelKey(key));
        QCOMPARE(int(r.hooks.values[11]), value);
        QCOMPARE(r.hooks.calls.size(), size_t(committed ? 1 : 0));
        if (committed)
            QCOMPARE(r.hooks.calls[0], (Call{'C', 11, value}));
        QCOMPARE(r.of(b).top(), 32 + offset);
    }

    // With three or four positions the bands are 32 wide and the highest takes the rest: with
    // three, 64 and 127 share the top place. With two, the border is at 64. Each band below the
    // highest adds 10 pixels, so 31 on four positions gives 278 + 30 = 308.
    void switchTopsByBands_data() {
        QTest::addColumn<int>("positions");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("top");
        QTest::newRow("4: 0") << 4 << 0 << 308;
        QTest::newRow("4: 31") << 4 << 31 << 308;
        QTest::newRow("4: 32") << 4 << 32 << 298;
        QTest::newRow("4: 64") << 4 << 64 << 288;
        QTest::newRow("4: 96") << 4 << 96 << 278;
        QTest::newRow("4: 127") << 4 << 127 << 278;
        QTest::newRow("3: 31") << 3 << 31 << 298;
        QTest::newRow("3: 40") << 3 << 40 << 288;
        QTest::newRow("3: 64") << 3 << 64 << 278;
        QTest::newRow("3: 127") << 3 << 127 << 278;
        QTest::newRow("2: 63") << 2 << 63 << 288;
        QTest::newRow("2: 64") << 2 << 64 << 278;
        QTest::newRow("above 127 stays where it is") << 4 << 128 << 1234;
    }
    void switchTopsByBands() {
        QFETCH(int, positions);
        QFETCH(int, value);
        QFETCH(int, top);
        // The first argument is the top of the highest position. The last, 1234, is the lever's
        // present top, which comes back unchanged for a value above 127.
        QCOMPARE(switchTop(278, positions, value, 1234), top);
    }

    // The panel state remembers the parameter and value of the switch dragged last, and whether a
    // drag step sends depends on how far the value has moved from what is remembered. That measure
    // means nothing for another switch, so the first step on a new one stores without sending,
    // even for a jump of 50.
    void switchDragFirstStepAfterAnotherSwitchNeverSends() {
        Rig r;
        PanelBinding& a = r.lever(0, 4, 11);
        PanelBinding& b = r.lever(0, 4, 12, 32);
        panelMouseMove(r.p, a, 8, -40, true); // another switch dragged last
        // Clearing the log and marking the tone saved separates the two drags: the calls and the
        // unsaved state checked below can then come only from switch b.
        r.hooks.calls.clear();
        r.p.tone.markSaved(true);

        panelMouseMove(r.p, b, 8, -50, true); // first step here: stores, places, no send
        QCOMPARE(r.hooks.calls, (std::vector<Call>{{'S', 12, 50}}));
        // 50 lies in the second band from the bottom, two below the highest, so the top is 32 +
        // 20.
        QCOMPARE(r.of(b).top(), 52);
        QVERIFY(!r.p.tone.ToneSaved());
        QCOMPARE(int(r.p.panel->LastSwitchParam), 12);
        QCOMPARE(int(r.p.panel->LastSwitchValue), 50);

        panelMouseMove(r.p, b, 8, -4, true); // moved by 4: no send
        QCOMPARE(r.hooks.calls.back(), (Call{'S', 12, 54}));
        panelMouseMove(r.p, b, 8, -5, true); // moved by 5: sends
        QCOMPARE(r.hooks.calls,
                 (std::vector<Call>{{'S', 12, 50}, {'S', 12, 54}, {'S', 12, 59}, {'X', 12, 59}}));
    }

    // The new value is the start minus y, rounded and then clamped: 20 - 9.5 = 10.5 goes to 10,
    // and 20 - 8.5 = 11.5 goes to 12. The y column is a double because whole pixels could not
    // produce a half.
    void switchDragRoundsHalvesToEvenAndClamps_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("value");
        QTest::newRow("10.5 gives 10") << 20 << 9.5 << 10;
        QTest::newRow("11.5 gives 12") << 20 << 8.5 << 12;
        QTest::newRow("below 0") << 20 << 30.0 << 0;
        QTest::newRow("above 127") << 120 << -20.0 << 127;
    }
    void switchDragRoundsHalvesToEvenAndClamps() {
        QFETCH(int, start);
        QFETCH(double, y);
        QFETCH(int, value);
        Rig r;
        PanelBinding& b = r.lever(start, 4);
        panelMouseMove(r.p, b, 0, y, true);
        QCOMPARE(int(r.hooks.values[11]), value);
    }

    // A switch with four positions reacts to keys and drags, not to a press; flipping on a press
    // belongs to the two-position toggle tested next.
    void switchPressDoesNothing() {
        Rig r;
        PanelBinding& b = r.lever(40, 4);
        panelMousePress(r.p, b, *b.control);
        QVERIFY(r.hooks.calls.empty());
    }

    // A flip adds 64 to a value below 64 and subtracts 64 from the others, so the distance within
    // the half is kept: 63 becomes 127 and 100 becomes 36. The direction of the key does not
    // matter: PageDown at 0 still flips up, and Home at 127 flips down.
    void toggleFlipsRelativeOnPressAndListedKeys_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key"); // -1: mouse press
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("topChange");
        QTest::newRow("press at 0") << 0 << -1 << 64 << -10;
        QTest::newRow("press at 63") << 63 << -1 << 127 << -10;
        QTest::newRow("press at 64") << 64 << -1 << 0 << 10;
        QTest::newRow("press at 100") << 100 << -1 << 36 << 10;
        QTest::newRow("PageDown flips up too") << 0 << int(PanelKey::PageDown) << 64 << -10;
        QTest::newRow("Home flips down") << 127 << int(PanelKey::Home) << 63 << 10;
        QTest::newRow("keypad minus") << 10 << int(PanelKey::KeypadMinus) << 74 << -10;
    }
    void toggleFlipsRelativeOnPressAndListedKeys() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, value);
        QFETCH(int, topChange);
        Rig r;
        PanelBinding& b =
            r.bind(r.control(ControlKind::LeverRight, 489, 500), ControlKind::LeverRight, 58);
        // Deliberately far from the control's actual top of 500. A lever placed from this value
        // would land near 152, so reaching 490 or 510 proves that the flip moves it from where it
        // stands.
        b.top = 152;
        b.positions = 2;
        r.hooks.values[58] = static_cast<uint8_t>(start);
        if (key < 0)
            panelMousePress(r.p, b, *b.control);
        else
            panelKey(r.p, b, PanelKey(key));
        // A toggle stores and then sends at once, where keys on the larger switches make a single
        // commit. The order matters, since the send reports the value already stored.
        QCOMPARE(r.hooks.calls, (std::vector<Call>{{'S', 58, value}, {'X', 58, value}}));
        QCOMPARE(r.of(b).top(), 500 + topChange); // relative to where it was
        QVERIFY(!r.p.tone.ToneSaved());
    }

    void toggleIgnoresOtherKeysAndMoves() {
        Rig r;
        PanelBinding& b =
            r.bind(r.control(ControlKind::LeverRight, 489, 162), ControlKind::LeverRight, 58);
        b.positions = 2;
        panelKey(r.p, b, PanelKey::Left);
        panelKey(r.p, b, PanelKey::Zero);
        // On a switch with more positions this drag would raise the value by 30; a toggle ignores
        // it.
        panelMouseMove(r.p, b, 0, -30, true);
        QVERIFY(r.hooks.calls.empty());
        QCOMPARE(r.of(b).top(), 162);
    }

    // A coarse knob works in semitones from -12 to +12, each with its own byte: 0 is 56, +1 is 72,
    // -1 is 52, +12 is 120. The stored byte is turned into a semitone, stepped, clamped and turned
    // back. Page keys step by 6, so +8 goes to 14 and is cut to +12.
    void coarseKnobKeys_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("committed");
        // 60 counts as 0 semitones and is written back as 56, so even an unused key can change a
        // byte that lies between two semitone values.
        QTest::newRow("byte 60 commits 56 on a key it does not use")
            << 60 << int(PanelKey::Other) << 56;
        QTest::newRow("+8 PageUp gives +12 (120)") << 104 << int(PanelKey::PageUp) << 120;
        QTest::newRow("+12 Up stays 120") << 127 << int(PanelKey::Up) << 120;
        QTest::newRow("0 PageDown gives -6 (32)") << 56 << int(PanelKey::PageDown) << 32;
        QTest::newRow("-8 PageDown gives -12 (0)") << 20 << int(PanelKey::PageDown) << 0;
        QTest::newRow("Left lowers a semitone") << 56 << int(PanelKey::Left) << 52;
        QTest::newRow("keypad minus lowers") << 72 << int(PanelKey::KeypadMinus) << 56;
        QTest::newRow("Right raises a semitone") << 56 << int(PanelKey::Right) << 72;
        QTest::newRow("keypad plus raises") << 52 << int(PanelKey::KeypadPlus) << 56;
        QTest::newRow("Home gives +12") << 56 << int(PanelKey::Home) << 120;
        QTest::newRow("End gives -12") << 56 << int(PanelKey::End) << 0;
        QTest::newRow("0 gives 0 semitones") << 100 << int(PanelKey::Zero) << 56;
    }
    void coarseKnobKeys() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, committed);
        Rig r;
        PanelBinding& b = r.knob(start, false);
        panelKey(r.p, b, PanelKey(key));
        QCOMPARE(r.hooks.calls, (std::vector<Call>{{'C', 13, committed}}));
    }

    // A fine knob works on the byte itself, without semitones: page keys step by 10, the arrows by
    // 1, clamped to 0 and 127. Unlike a slider, it commits on an unused key too, with the value
    // unchanged.
    void fineKnobKeys_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("committed");
        QTest::newRow("0 commits 63") << 100 << int(PanelKey::Zero) << 63;
        QTest::newRow("unused key commits unchanged") << 64 << int(PanelKey::Other) << 64;
        QTest::newRow("PageUp +10") << 64 << int(PanelKey::PageUp) << 74;
        QTest::newRow("PageUp stops at 127") << 120 << int(PanelKey::PageUp) << 127;
        QTest::newRow("PageDown stops at 0") << 5 << int(PanelKey::PageDown) << 0;
        QTest::newRow("Left") << 64 << int(PanelKey::Left) << 63;
        QTest::newRow("Up") << 64 << int(PanelKey::Up) << 65;
        QTest::newRow("Home") << 64 << int(PanelKey::Home) << 127;
        QTest::newRow("End") << 64 << int(PanelKey::End) << 0;
    }
    void fineKnobKeys() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, committed);
        Rig r;
        PanelBinding& b = r.knob(start, true);
        panelKey(r.p, b, PanelKey(key));
        QCOMPARE(r.hooks.calls, (std::vector<Call>{{'C', 13, committed}}));
    }

    // A drag turns x into quarter pixels, rounds, and adds the difference from LastDragX to the
    // semitone. LastDragX then takes the new quarter value, so each move is measured from the one
    // before.
    void coarseKnobDragMeasuresQuarterPixelsFromLastDragX() {
        Rig r;
        PanelBinding& b = r.knob(56, false);   // 0 semitones, LastDragX 0 after focus
        panelMouseMove(r.p, b, 20, 0, true);   // 20 / 4 = 5 measured from 0
        QCOMPARE(int(r.hooks.values[13]), 88); // +5
        QCOMPARE(int(r.p.panel->LastDragX), 5);
        panelMouseMove(r.p, b, 22, 0, true); // 5.5 rounds to 6: +1
        QCOMPARE(int(r.hooks.values[13]), 92);
        panelMouseMove(r.p, b, 26, 0, true); // 6.5 rounds to 6: no change, still commits
        QCOMPARE(r.hooks.calls.back(), (Call{'C', 13, 92}));
        QCOMPARE(int(r.hooks.calls.size()), 3);
        // -100 / 4 is -25, which is 31 below the last 6, so the semitone stops at -12 and the byte
        // is 0. LastDragX keeps the full -25, so a following move is measured from the pointer,
        // not from where the value stopped.
        panelMouseMove(r.p, b, -100, 0, true); // far left: clamps at -12
        QCOMPARE(int(r.hooks.values[13]), 0);
        QCOMPARE(int(r.p.panel->LastDragX), -25);
    }

    // x / 4 is rounded before it is stored, with halves going to the even neighbour: 6 / 4 = 1.5
    // gives 2, and 10 / 4 = 2.5 also gives 2.
    void knobDragQuarterRoundingHalvesToEven_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("q");
        QTest::newRow("2 gives 0") << 2 << 0;
        QTest::newRow("6 gives 2") << 6 << 2;
        QTest::newRow("10 gives 2") << 10 << 2;
        QTest::newRow("14 gives 4") << 14 << 4;
        QTest::newRow("-2 gives 0") << -2 << 0;
        QTest::newRow("-6 gives -2") << -6 << -2;
    }
    void knobDragQuarterRoundingHalvesToEven() {
        QFETCH(int, x);
        QFETCH(int, q);
        Rig r;
        PanelBinding& b = r.knob(56, false);
        panelMouseMove(r.p, b, x, 0, true);
        QCOMPARE(int(r.p.panel->LastDragX), q);
    }

    // Shows how long LastDragX lives. The first move to x 8 gives +2; after a new press the same x
    // differs by nothing from the remembered 2, so the value stays. After the reset to 0, x 8
    // counts as +2 again and the knob reaches +4, byte 84.
    void laterDragsContinueUntilUnhighlightResets() {
        Rig r;
        PanelBinding& b = r.knob(56, false);
        panelMouseMove(r.p, b, 8, 0, true); // +2
        QCOMPARE(int(r.hooks.values[13]), 76);
        panelMousePress(r.p, b, *b.control); // a new press does not reset
        panelMouseMove(r.p, b, 8, 0, true);
        QCOMPARE(int(r.hooks.values[13]), 76);
        Unhighlight_Focused(r.p); // losing the focus does
        QCOMPARE(int(r.p.panel->LastDragX), 0);
        panelFocusIn(r.p, b);
        panelMouseMove(r.p, b, 8, 0, true);
        QCOMPARE(int(r.hooks.values[13]), 84); // +2 again
    }

    // Here x is used whole and also measured from the previous move: 10 adds 10, going back to 7
    // takes off 3, and 200 would add 193 but stops at 127.
    void fineKnobDragOneBytePerPixel() {
        Rig r;
        PanelBinding& b = r.knob(64, true);
        panelMouseMove(r.p, b, 10, 0, true);
        QCOMPARE(int(r.hooks.values[13]), 74);
        panelMouseMove(r.p, b, 7, 0, true);
        QCOMPARE(int(r.hooks.values[13]), 71);
        panelMouseMove(r.p, b, 200, 0, true);
        QCOMPARE(int(r.hooks.values[13]), 127);
    }

    // A press commits the byte exactly as stored: 60 stays 60, where a key would have turned it
    // into 56. The press arrives on the handle, which shares the knob's binding.
    void knobPressCommitsStoredValue() {
        Rig r;
        PanelBinding& b = r.knob(60, false);
        panelMousePress(r.p, b, *b.handle);
        QCOMPARE(r.hooks.calls, (std::vector<Call>{{'C', 13, 60}}));
    }

    // Units times degrees gives the turn from the upright place (12, 5): -12 * 12 is -144 and -50
    // * 3 is -150, and both round to (9, 14). Turns to the left and right mirror each other around
    // left 12.
    void handlePositions_data() {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        // Each entry holds units, left and top; the degrees are the same for the whole table and
        // are put in when the row is added.
        const int coarse[][3] = {{-12, 9, 14}, {-6, 7, 8}, {-1, 11, 5}, {0, 12, 5},
                                 {1, 13, 5},   {6, 17, 8}, {12, 15, 14}};
        for (const auto& c : coarse)
            QTest::addRow("coarse %d", c[0]) << c[0] << 12 << c[1] << c[2];
        const int fine[][3] = {{-50, 9, 14}, {-25, 7, 9}, {0, 12, 5}, {25, 17, 9}, {50, 15, 14}};
        for (const auto& f : fine)
            QTest::addRow("fine %d", f[0]) << f[0] << 3 << f[1] << f[2];
    }
    void handlePositions() {
        QFETCH(int, units);
        QFETCH(int, degrees);
        QFETCH(int, left);
        QFETCH(int, top);
        QCOMPARE(knobHandlePosition(units, degrees), (HandlePosition{left, top}));
        // The engine places the focused knob's handle the same way.
        Rig r;
        // The degrees column also picks the knob: 3 makes a fine one and 12 a coarse one, so the
        // binding's scale matches the row. The helper leaves the knob focused, without which the
        // handle would not move.
        PanelBinding& b = r.knob(56, degrees == 3);
        Place_Knob_Handle(r.p, b, units);
        QCOMPARE(r.handleOf(b).left(), left);
        QCOMPARE(r.handleOf(b).top(), top);
    }

    // Once the slider has the focus, placing the knob's handle must do nothing. Unit 6 would put
    // it at (17, 8), so finding it at its first place (12, 6) shows the call was ignored.
    void handleStaysWhenTheFocusIsNoKnob() {
        Rig r;
        PanelBinding& k = r.knob(56, false);
        PanelBinding& s = r.slider(0);
        panelFocusIn(r.p, s);
        Place_Knob_Handle(r.p, k, 6);
        QCOMPARE(r.handleOf(k).left(), 12);
        QCOMPARE(r.handleOf(k).top(), 6);
    }

    // Checks the rounding by itself, the same rule the drag tests expect. Halves go to the even
    // neighbour on both sides of zero, and other values to the nearest whole number.
    void roundingHalvesToEven_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("rounded");
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("-0.5") << -0.5 << 0;
        QTest::newRow("-1.5") << -1.5 << -2;
        QTest::newRow("2.4999") << 2.4999 << 2;
        QTest::newRow("-2.6") << -2.6 << -3;
    }
    void roundingHalvesToEven() {
        QFETCH(double, v);
        QFETCH(int, rounded);
        QCOMPARE(roundHalfEven(v), double(rounded));
    }

    void ledClickSelectsAndCommitsItsCode() {
        Rig r;
        PanelBinding& b = leds(r);
        panelFocusIn(r.p, b);
        // Focusing the group puts the focus on its selected LED, here LED 0, not on the binding's
        // own control.
        QCOMPARE(r.p.panel->FocusedControl, b.leds.leds[0]);
        panelMousePress(r.p, b, *b.leds.leds[3]); // the fourth LED stores 4, not 3
        QCOMPARE(r.hooks.calls, (std::vector<Call>{{'C', 3, 4}}));
        QCOMPARE(b.leds.selection, 3);
        QCOMPARE(r.p.panel->FocusedControl, b.leds.leds[3]);
        // The fakes start with picture -1, so this also proves that the five unselected LEDs were
        // painted dark, not merely left alone.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(static_cast<FakeControl*>(b.leds.leds[i])->picture,
                     (Picture{Picture::Set::Led, i == 3 ? 1 : 0}));
    }

    // Up and Down mean directions on the panel, so the index moves the other way when LED 0 is at
    // the bottom. At an end the selection does not wrap round; it stays and its code is committed
    // again.
    void ledAtAnEndKeepsSelectionAndCommitsAgain_data() {
        QTest::addColumn<bool>("firstOnTop");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("selection");
        QTest::newRow("top LED, Up") << true << 0 << int(PanelKey::Up) << 0;
        QTest::newRow("top LED, PageUp") << true << 0 << int(PanelKey::PageUp) << 0;
        QTest::newRow("bottom LED, Down") << true << 5 << int(PanelKey::Down) << 5;
        QTest::newRow("Down moves one down") << true << 1 << int(PanelKey::PageDown) << 2;
        QTest::newRow("LED 0 at the bottom: Up is index + 1")
            << false << 0 << int(PanelKey::Up) << 1;
        QTest::newRow("LED 0 at the bottom: Down at 0 stays")
            << false << 0 << int(PanelKey::Down) << 0;
        QTest::newRow("LED 0 at the bottom: top LED, Up stays")
            << false << 3 << int(PanelKey::Up) << 3;
    }
    void ledAtAnEndKeepsSelectionAndCommitsAgain() {
        QFETCH(bool, firstOnTop);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, selection);
        Rig r;
        // The bottom-first layout uses four LEDs, so index 3 is the top one, as the last row
        // assumes.
        PanelBinding& b = leds(r, firstOnTop, firstOnTop ? 6 : 4);
        b.leds.selection = start;
        panelFocusIn(r.p, b);
        panelKey(r.p, b, PanelKey(key));
        QCOMPARE(b.leds.selection, selection);
        QCOMPARE(r.hooks.calls, (std::vector<Call>{{'C', 3, int(b.leds.values[selection])}}));
    }

    // Tab and BackTab follow the group's next and previous bindings. When the target is an LED
    // group, its selected LED gets the focus, here index 2; for a knob it is the knob's main
    // control. Moving between controls commits nothing.
    void ledTabMovesToTheNamedControls() {
        Rig r;
        PanelBinding& group = leds(r);
        PanelBinding& after = leds(r, false, 4);
        PanelBinding& knob = r.knob(64, true);
        group.leds.next = &after;
        after.leds.selection = 2;
        group.leds.previous = &knob;
        panelFocusIn(r.p, group);
        panelKey(r.p, group, PanelKey::Tab);
        QCOMPARE(static_cast<FakeControl*>(after.leds.leds[2])->focusTaken, 1); // its lit LED
        panelKey(r.p, group, PanelKey::BackTab);
        QCOMPARE(r.of(knob).focusTaken, 1);
        panelKey(r.p, group, PanelKey::Left); // other keys do nothing
        QVERIFY(r.hooks.calls.empty());
    }

    // Each kind has a pair of neighbouring pictures, the normal one and the next index for the
    // highlighted look. LEDs use a set of their own, where 0 is dark and 1 is lit.
    void blinkAlternatesPicturesByKindAndRecordsHelp_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("normal");
        QTest::newRow("bl") << "bl" << int(Picture::Set::Buttons) << 0;
        QTest::newRow("br") << "br" << int(Picture::Set::Buttons) << 2;
        QTest::newRow("bm") << "bm" << int(Picture::Set::Buttons) << 6;
        QTest::newRow("knob handle") << "kn2f" << int(Picture::Set::Buttons) << 4;
        QTest::newRow("led") << "led" << int(Picture::Set::Led) << 0;
    }
    void blinkAlternatesPicturesByKindAndRecordsHelp() {
        QFETCH(QString, tag);
        QFETCH(int, set);
        QFETCH(int, normal);
        Rig r;
        FakeControl* c = r.control(kindOfTag(tag), 0, 0);
        c->helpContextId = 4;
        PanelBinding& b = r.bind(c, kindOfTag(tag), 1);
        // Makes the control the single, selected LED of its group. That is why the led row ends
        // lit after the highlight is removed, while the other kinds return to their normal
        // picture.
        b.leds.leds = {c};
        // Set directly, without panelFocusIn, so that the first Highlight_Focused call below is
        // the first blink step and takes the phase to 1.
        r.p.panel->FocusedControl = c;
        Highlight_Focused(r.p);
        QCOMPARE(r.p.panel->BlinkPhase, 1);
        QCOMPARE(c->picture, (Picture{Picture::Set(set), normal + 1}));
        QCOMPARE(int(r.p.panel->CurrentHelpTopic), 4);
        Highlight_Focused(r.p);
        QCOMPARE(r.p.panel->BlinkPhase, 0);
        QCOMPARE(c->picture, (Picture{Picture::Set(set), normal}));
        // The third call turns the phase back to 1, so Unhighlight_Focused has a highlighted
        // picture to undo.
        Highlight_Focused(r.p);
        r.p.panel->LastDragX = 7;
        Unhighlight_Focused(r.p);
        // Normal look again (a lone selected LED is lit), drag measure reset.
        QCOMPARE(c->picture, (Picture{Picture::Set(set), tag == "led" ? 1 : normal}));
        QCOMPARE(int(r.p.panel->LastDragX), 0);
        // Removing the highlight does not clear the focus; the control is still the focused one
        // afterwards.
        QCOMPARE(r.p.panel->FocusedControl, c);
    }

    // With no focused control, the phase still turns on a highlight, but the help topic and the
    // drag measure stay as they are. Unhighlighting does not turn the phase back, so it ends at 1.
    void blinkWithoutFocusOnlyTurnsThePhase() {
        Rig r;
        r.p.panel->CurrentHelpTopic = 3;
        r.p.panel->LastDragX = 5;
        Highlight_Focused(r.p);
        Unhighlight_Focused(r.p);
        QCOMPARE(r.p.panel->BlinkPhase, 1);
        QCOMPARE(int(r.p.panel->CurrentHelpTopic), 3);
        QCOMPARE(int(r.p.panel->LastDragX), 5);
    }

    void controlThatGoesAwayIsForgotten() {
        Rig r;
        // Owned by the test, not by the Rig, so that it can be destroyed while the panel is still
        // in use. It is given p.panel as its engine, the state whose pointers must be cleared.
        auto c = std::make_unique<FakeControl>(ControlKind::Slider, 0, 0, r.p.panel);
        r.p.panel->FocusedControl = c.get();
        r.p.panel->SavedFocus = c.get();
        c.reset();
        QCOMPARE(r.p.panel->FocusedControl, nullptr);
        QCOMPARE(r.p.panel->SavedFocus, nullptr);
        // If a pointer to the destroyed control were left in FocusedControl, this blink step would
        // use freed memory.
        Highlight_Focused(r.p); // nothing left to paint
    }
};

QObject* kw::test::makeEngineTest() {
    // The object has no parent, so whoever calls this must delete it.
    return new EngineTest;
}

#include "test_engine.moc"
