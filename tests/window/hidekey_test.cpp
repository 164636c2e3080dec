// The additions that put the line out of sight: the key that hides and shows the window, the
// way the portal's key is had (against a fake portal on a private bus), and the line shown
// only under the pointer.
#include "hidekey.h"
#include "loadfile.h"
#include "portalshortcut.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>

namespace {

// A key that the test presses.
class TestKey : public HideKey {
public:
    // A bound key shows its key text in the hide item. An unbound one gives a refusal reason,
    // which the item shows instead.
    explicit TestKey(bool bound) : HideKey(nullptr) {
        if (bound) {
            bind(QStringLiteral("Ctrl+Alt+Shift+H"));
        } else {
            refuse(QStringLiteral("no key here"));
        }
    }
    // Emits the same signal that a real key press would.
    void press() { emit activated(); }
};

// Three short lines ending in LF only, enough for one auto-advance step, "one" to "two" to
// "three".
QByteArray threeLines() {
    return QByteArrayLiteral("one\ntwo\nthree\n");
}

// How a fake portal answers BindShortcuts.
struct PortalAnswer {
    uint response;       // the Request's response: 0 done, 1 cancelled, 2 refused
    QString trigger;     // the key the desktop gave; empty: no shortcut in the answer
    bool notImplemented; // a D-Bus error instead of an answer, as GNOME 48 once gave
    // GNOME 48's order: the key told by ShortcutsChanged, then the Response.
    bool keyFirst = false;
    // The D-Bus error that Register answers with; empty: registered.
    QString registerError = {};
};

// The desktop's GlobalShortcuts portal, as far as qirt uses it, on its own connection to a
// private bus.
class FakePortal : public QDBusVirtualObject {
public:
    // bus_ is the connection for signals sent outside a call; replies go back through the
    // connection given to handleMessage.
    FakePortal(const QDBusConnection& bus, const PortalAnswer& answer)
        : bus_(bus), answer_(answer) {}

    // The object offers no introspection data, as the client only makes the calls handled below.
    QString introspect(const QString&) const override { return {}; }

    // Every call is logged in calls. Returning false tells QtDBus that the member was not handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        calls << member;
        if (member == QLatin1String("Get")) {
            // Any property Get is answered with an unsigned 1 wrapped in a variant.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1U))));
        } else if (member == QLatin1String("Register")) {
            // registered is true only when Register is the very first call logged.
            registered = calls.size() == 1;
            connection.send(
                answer_.registerError.isEmpty()
                    ? message.createReply()
                    : message.createErrorReply(answer_.registerError, QStringLiteral("refused")));
        } else if (member == QLatin1String("CreateSession")) {
            const auto options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            // The session path is built from the caller's name and the session_handle_token that
            // the client chose; respond then sends success with that path.
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(caller(message), options.value("session_handle_token").toString());
            respond(message, options, 0, {{QStringLiteral("session_handle"), session}});
        } else if (member == QLatin1String("BindShortcuts")) {
            // Records which session the bind named and the preferred trigger of the first shortcut
            // asked for, so the test can compare both.
            boundSession = qvariant_cast<QDBusObjectPath>(message.arguments().at(0)).path();
            const auto asked = qdbus_cast<QList<PortalShortcut>>(message.arguments().at(1));
            preferred = asked.isEmpty()
                            ? QString()
                            : asked.front().properties.value("preferred_trigger").toString();
            // An error reply with no Request path and no Response signal.
            if (answer_.notImplemented) {
                connection.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                    QStringLiteral("Method BindShortcuts is not implemented")));
                return true;
            }
            QList<PortalShortcut> shortcuts;
            // An empty trigger leaves the shortcuts list in the results empty.
            if (!answer_.trigger.isEmpty()) {
                shortcuts.append({QStringLiteral("hide"),
                                  {{QStringLiteral("trigger_description"), answer_.trigger}}});
            }
            // With keyFirst, ShortcutsChanged goes out before the call's reply and its Response.
            if (answer_.keyFirst) {
                changeKey(answer_.trigger);
            }
            // The fourth argument is the options map holding handle_token.
            respond(message, qdbus_cast<QVariantMap>(message.arguments().at(3)), answer_.response,
                    {{QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}});
        } else {
            return false;
        }
        return true;
    }

    // A signal of the test's own, after all that the portal sent before it.
    void ping() const {
        // Sent on the same connection as the portal's earlier signals, so D-Bus delivers it after
        // them.
        bus_.send(QDBusMessage::createSignal(
            QStringLiteral("/ping"), QStringLiteral("org.qirt.Test"), QStringLiteral("Ping")));
    }

    // The user gave the shortcut another key in the desktop's settings.
    void changeKey(const QString& trigger) const {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                       QStringLiteral("ShortcutsChanged"));
        const QList<PortalShortcut> shortcuts{
            {QStringLiteral("hide"), {{QStringLiteral("trigger_description"), trigger}}}};
        // ShortcutsChanged carries the session path and the new shortcut list.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts);
        bus_.send(signal);
    }

    // The desktop saw the shortcut pressed.
    void activate(const QString& id, const QString& inSession) const {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        // Activated carries the session, the shortcut id, a timestamp of 0 and empty options.
        signal << QVariant::fromValue(QDBusObjectPath(inSession)) << id << quint64(0)
               << QVariantMap();
        bus_.send(signal);
    }

    QString session;
    QString boundSession;
    QString preferred;
    // The portal's methods as they were called, and whether Register came first.
    QStringList calls;
    bool registered = false;

private:
    static QString caller(const QDBusMessage& message) {
        // Drops the leading colon of the unique name and turns dots into underscores, for example
        // ":1.42" to "1_42".
        return message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    }

    // Answers the call with its Request's path, then the Request's Response.
    void respond(const QDBusMessage& message, const QVariantMap& options, uint response,
                 const QVariantMap& results) const {
        // The reply hands back the Request path first, and only then is the Response signal sent
        // on it.
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(caller(message), options.value("handle_token").toString());
        bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        bus_.send(signal);
    }

    QDBusConnection bus_;
    PortalAnswer answer_;
};

// A D-Bus session bus of the test's own.
class PrivateBus {
public:
    PrivateBus() {
        // With --print-address the daemon writes its address as its first line. If nothing comes
        // within 10 s, address_ stays empty, and the portal test's QVERIFY2 catches the failed
        // connection.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        if (daemon_.waitForReadyRead(10000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        // Named connections are closed before the daemon is killed.
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A new connection to the bus, under a name of its own.
    QDBusConnection connect(const QString& name) {
        // Names are kept for the destructor. connectToBus with a name already in use returns that
        // existing connection.
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace

// Lets PortalAnswer be a QTest data column.
Q_DECLARE_METATYPE(PortalAnswer)

class HideKeyTest : public QObject {
    Q_OBJECT

public slots:
    // Counts the test's Ping signal, which tells that the activations sent before it were handled.
    void pinged() { ++pings_; }

private slots:
    void keyHidesAndShowsWhereItWasWithAutoAdvanceResting();
    void withoutAKeyHidingIsNotOfferedAndEscMinimises();
    void lineShowsOnlyUnderThePointerWhenAsked();
    void portal_data();
    void portal();
    void noPortalOnTheBus();

private:
    int pings_ = 0;
};

void HideKeyTest::keyHidesAndShowsWhereItWasWithAutoAdvanceResting() {
    // The timer is driven by calling Timer1Timer directly.
    WindowFixture w(new ManualTimer);
    auto* key = new TestKey(true);
    // A bound key enables the hide item; its text puts a tab between the label and the key.
    w.form->setHideKey(key);
    QVERIFY(w.form->hideItem()->isEnabled());
    QCOMPARE(w.form->hideItem()->text(), QStringLiteral("隠す\tCtrl+Alt+Shift+H"));
    loadFile(w.form->reader(), w.file("t.txt", threeLines()));
    // Turns auto-advance on; one tick moves from "one" to "two".
    w.form->timerItem()->trigger();
    w.form->Timer1Timer();
    QCOMPARE(w.title(), QStringLiteral("two"));
    // A known geometry, so the test can check it is restored after showing again.
    w.form->setGeometry(300, 200, 640, 27);
    const QRect before = w.form->geometry();

    // A press hides the window; ticks while hidden must not advance, so position stays 1.
    key->press();
    QVERIFY(w.form->hiddenByKey());
    QVERIFY(!w.form->isVisible());
    w.form->Timer1Timer();
    w.form->Timer1Timer();
    QCOMPARE(w.title(), QStringLiteral("two"));
    QCOMPARE(w.form->reader().position(), 1);

    // A second press shows the window where it was, with auto-advance still on, and the next tick
    // reaches "three".
    key->press();
    QVERIFY(!w.form->hiddenByKey());
    QVERIFY(w.form->isVisible());
    QCOMPARE(w.form->geometry(), before);
    QCOMPARE(w.title(), QStringLiteral("two"));
    QVERIFY(w.form->timerItem()->isChecked());
    w.form->Timer1Timer();
    QCOMPARE(w.title(), QStringLiteral("three"));
    QVERIFY(w.boxes.empty());
}

void HideKeyTest::withoutAKeyHidingIsNotOfferedAndEscMinimises() {
    WindowFixture w;
    // An unbound key disables the item and shows its reason; toggleHidden then leaves the window
    // visible, and Esc on the slider minimises.
    w.form->setHideKey(new TestKey(false));
    QVERIFY(!w.form->hideItem()->isEnabled());
    QCOMPARE(w.form->hideItem()->text(), QStringLiteral("隠す: no key here（Esc で最小化）"));
    w.form->toggleHidden();
    QVERIFY(w.form->isVisible());
    QTest::keyClick(w.form->trackBarP(), Qt::Key_Escape);
    QTRY_VERIFY(w.form->isMinimized());

    // With a key, Esc is left to the window's controls.
    WindowFixture keyed;
    keyed.form->setHideKey(new TestKey(true));
    // With a bound key, Esc on the slider neither minimises nor hides the window.
    QTest::keyClick(keyed.form->trackBarP(), Qt::Key_Escape);
    QVERIFY(!keyed.form->isMinimized());
    QVERIFY(keyed.form->isVisible());
}

void HideKeyTest::lineShowsOnlyUnderThePointerWhenAsked() {
    WindowFixture w(new ManualTimer);
    // Pointer-only is off by default, so the pointer leaving keeps the text shown.
    QVERIFY(!w.form->pointerOnlyItem()->isChecked());
    loadFile(w.form->reader(), w.file("t.txt", threeLines()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.form.get(), &leave);
    QVERIFY(w.form->bar()->textShown());

    // Once it is on, leaving hides the text. A tick still sets the bar's accessible name to the
    // new line.
    w.form->pointerOnlyItem()->trigger();
    QApplication::sendEvent(w.form.get(), &leave);
    QVERIFY(!w.form->bar()->textShown());
    // Auto-advance goes on, and screen readers still get each line.
    w.form->timerItem()->trigger();
    w.form->Timer1Timer();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.form->bar());
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("two"));
    QVERIFY(!w.form->bar()->textShown());

    // Entering shows the text and leaving hides it again; turning the option off shows it whatever
    // the pointer does.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w.form->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w.form.get(), &enter);
    QVERIFY(w.form->bar()->textShown());
    QApplication::sendEvent(w.form.get(), &leave);
    QVERIFY(!w.form->bar()->textShown());
    w.form->pointerOnlyItem()->trigger();
    QVERIFY(w.form->bar()->textShown());
}

void HideKeyTest::portal_data() {
    // Traced rows: "CTRL+ALT+SHIFT+h" is shown as Ctrl+Alt+Shift+H. Response 2 counts as bound
    // when ShortcutsChanged gave a key first. UnknownMethod on Register still goes on to bind,
    // while Failed ends with a refusal. An empty trigger with 0 means no key assigned.
    QTest::addColumn<PortalAnswer>("answer");
    QTest::addColumn<QString>("item");
    QTest::newRow("bound") << PortalAnswer{0, "Ctrl+Alt+Shift+H", false}
                           << QStringLiteral("隠す\tCtrl+Alt+Shift+H");
    QTest::newRow("key changed by the user")
        << PortalAnswer{0, "Super+F9", false} << QStringLiteral("隠す\tSuper+F9");
    QTest::newRow("cancelled by the user")
        << PortalAnswer{1, "", false} << QStringLiteral("隠す: ユーザーが取り消し（Esc で最小化）");
    QTest::newRow("GNOME: the key told first, then 2 with the shortcut bound")
        << PortalAnswer{2, "Press <Shift><Control><Alt>h", false, true}
        << QStringLiteral("隠す\tCtrl+Alt+Shift+H");
    QTest::newRow("the portal's own notation")
        << PortalAnswer{0, "CTRL+ALT+SHIFT+h", false} << QStringLiteral("隠す\tCtrl+Alt+Shift+H");
    QTest::newRow("refused with 2 and no shortcut")
        << PortalAnswer{2, "", false} << QStringLiteral("隠す: デスクトップが拒否（Esc で最小化）");
    QTest::newRow("register refused")
        << PortalAnswer{0, "Ctrl+Alt+Shift+H", false, false,
                        QStringLiteral("org.freedesktop.portal.Error.Failed")}
        << QStringLiteral("隠す: 登録を拒否（Esc で最小化）");
    QTest::newRow("a portal without the registry")
        << PortalAnswer{0, "Ctrl+Alt+Shift+H", false, false,
                        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")}
        << QStringLiteral("隠す\tCtrl+Alt+Shift+H");
    QTest::newRow("no shortcut given")
        << PortalAnswer{0, "", false} << QStringLiteral("隠す: キーの割り当てなし（Esc で最小化）");
    QTest::newRow("call refused") << PortalAnswer{0, "", true}
                                  << QStringLiteral("隠す: デスクトップが拒否（Esc で最小化）");
}

void HideKeyTest::portal() {
    QFETCH(PortalAnswer, answer);
    QFETCH(QString, item);
    // The shortcut types must be registered before any call or signal carrying them is marshalled.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    PrivateBus bus;
    QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
    QVERIFY2(desktop.isConnected(), "no private bus: is dbus-daemon installed?");
    FakePortal portal(desktop, answer);
    // The fake sits at the portal's object path and claims its service name, so the client's calls
    // reach it.
    QVERIFY(
        desktop.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
    QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    WindowFixture w(new ManualTimer);
    // The key talks to the portal over its own connection named "qirt".
    w.form->setHideKey(HideKey::fromPortal(bus.connect(QStringLiteral("qirt")), nullptr));
    // A row counts as bound exactly when its expected item text has the tab form.
    const bool bound = item.startsWith(QStringLiteral("隠す\t"));
    const bool refusedAtRegister = answer.registerError.endsWith(QLatin1String("Failed"));
    if (refusedAtRegister) {
        // A Register refused with Failed is expected to log a warning, which is ignored here so it
        // does not fail the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not register")));
    }
    // Waits until the key has left the asking state, however the portal answered.
    QTRY_VERIFY(w.form->hideKey()->state() != HideKey::State::asking);
    QCOMPARE(w.form->hideItem()->text(), item);
    // On failure the message lists the calls, so it shows which came first.
    QVERIFY2(portal.registered, qPrintable(portal.calls.join(QLatin1Char(' '))));
    if (!refusedAtRegister) {
        // Checked only where Register succeeded: the client asks for CTRL+ALT+SHIFT+h and binds in
        // the session it created.
        QCOMPARE(portal.preferred, QStringLiteral("CTRL+ALT+SHIFT+h"));
        QCOMPARE(portal.boundSession, portal.session);
    }
    QCOMPARE(w.form->hideItem()->isEnabled(), bound);

    // Another shortcut's activation, or one in another session, is not this key. The ping
    // comes after the activations, and tells that they all were handled.
    QDBusConnection qirtBus = bus.connect(QStringLiteral("qirt"));
    // The same connection the key uses, so the Ping reaches the test after every Activated signal
    // before it.
    QVERIFY(qirtBus.connect(QString(), QStringLiteral("/ping"), QStringLiteral("org.qirt.Test"),
                            QStringLiteral("Ping"), this, SLOT(pinged())));
    QSignalSpy presses(w.form->hideKey(), &HideKey::activated);
    pings_ = 0;
    // Of three activations, one with another id and one in another session must be ignored. Only
    // the last may hide the window, and only when bound.
    portal.activate(QStringLiteral("other"), portal.session);
    portal.activate(QStringLiteral("hide"), portal.session + QStringLiteral("x"));
    portal.activate(QStringLiteral("hide"), portal.session);
    portal.ping();
    QTRY_COMPARE(pings_, 1);
    QCOMPARE(presses.count(), bound ? 1 : 0);
    QCOMPARE(w.form->hiddenByKey(), bound);
    if (bound) {
        // Another activation shows the window again; a changed key then updates the item's text.
        portal.activate(QStringLiteral("hide"), portal.session);
        QTRY_VERIFY(w.form->isVisible());
        QVERIFY(!w.form->hiddenByKey());
        portal.changeKey(QStringLiteral("Ctrl+F12"));
        QTRY_COMPARE(w.form->hideItem()->text(), QStringLiteral("隠す\tCtrl+F12"));
    }
}

void HideKeyTest::noPortalOnTheBus() {
    PrivateBus bus;
    WindowFixture w;
    // No portal service exists on this bus, so the key must end up unavailable.
    w.form->setHideKey(HideKey::fromPortal(bus.connect(QStringLiteral("qirt")), nullptr));
    QTRY_COMPARE(w.form->hideKey()->state(), HideKey::State::unavailable);
    QCOMPARE(w.form->hideItem()->text(),
             QStringLiteral("隠す: 全体のキーに非対応（Esc で最小化）"));
}

QTEST_MAIN(HideKeyTest)
#include "hidekey_test.moc"
