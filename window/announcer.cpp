#include "announcer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>
#include <QWidget>

namespace {

// Qt's update handler is a plain function for the whole application, so the one hook reaches
// the announcer whose guards are in place through this pointer; it is set only while a guard
// lives, and only from the window's thread.
const qirt::window::Announcer* hooked = nullptr;

} // namespace

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)

namespace {

// Where Qt's accessibility bridge lives: the name of its bus connection and the paths of its
// objects.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");

// The application part of an event: the sender's bus name and the root object.
struct ApplicationReference {
    QString service;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ApplicationReference& reference) {
    argument.beginStructure();
    argument << reference.service
             << QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"));
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ApplicationReference& reference) {
    QDBusObjectPath root;
    argument.beginStructure();
    argument >> reference.service >> root;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(ApplicationReference)

namespace {

// Qt before 6.8 has no event to ask screen readers to speak a text, and tells them of a new
// description with a reference to the control where the text belongs, for which Orca speaks
// nothing. So the change is sent as other toolkits send it, with the text, on Qt's own
// connection to the accessibility bus. Without assistive technologies there is no such
// connection, and nothing is sent.
void sendDescriptionChange(QWidget* control, const QString& text) {
    QDBusConnection bus(kBridgeConnection);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (!bus.isConnected() || accessible == nullptr) {
        return;
    }
    static const QMetaType registered = qDBusRegisterMetaType<ApplicationReference>();
    Q_UNUSED(registered)
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPathPrefix + QString::number(QAccessible::uniqueId(accessible)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    signal << QStringLiteral("accessible-description") << 0 << 0
           << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(ApplicationReference{bus.baseService()});
    bus.send(signal);
}

} // namespace

#endif

namespace qirt::window {

Announcer::~Announcer() {
    Q_ASSERT(silenced_.empty());
}

Announcer::Quiet::Quiet(Announcer& announcer, const QObject* control, QAccessible::Event type)
    : announcer_(announcer) {
    announcer_.push(control, type);
}

Announcer::Quiet::~Quiet() {
    announcer_.pop();
}

void Announcer::push(const QObject* control, QAccessible::Event type) {
    if (silenced_.empty()) {
        hooked = this;
        forward_ = QAccessible::installUpdateHandler(&Announcer::hook);
    }
    silenced_.push_back({control, type});
}

void Announcer::pop() {
    silenced_.pop_back();
    if (silenced_.empty()) {
        QAccessible::installUpdateHandler(forward_);
        hooked = nullptr;
    }
}

void Announcer::hook(QAccessibleEvent* event) {
    hooked->update(event);
}

void Announcer::update(QAccessibleEvent* event) const {
    for (const Silenced& s : silenced_) {
        if (s.type == event->type() && s.control == event->object()) {
            return;
        }
    }
    // Any other event goes on as if this handler were not there: to the handler before it, or,
    // with none, to the platform's accessibility bridge.
    if (forward_ != nullptr) {
        forward_(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&Announcer::hook);
}

void Announcer::announce(QWidget* control, const QString& text) {
    // A new description is told with its text whichever window has the focus. Screen readers
    // speak it only for the control that has the focus in the active window, and keep it
    // otherwise: a line set while another program has the focus (a drop from a file manager,
    // a tick behind another window) is read with the slider when the user comes back. Kept
    // from them, Orca 48 would read the slider with the text that it knew before.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    control->setAccessibleDescription(text);
#else
    {
        const Quiet quiet(*this, control, QAccessible::DescriptionChanged);
        control->setAccessibleDescription(text);
    }
    sendDescriptionChange(control, text);
#endif
}

} // namespace qirt::window
