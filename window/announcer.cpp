#include "announcer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>
#include <QWidget>

#include <vector>

namespace {

struct Quiet {
    const QObject* control;
    QAccessible::Event type;
};
// The guards that live, innermost last, and the handler that was there before the first.
std::vector<Quiet> quiet;
QAccessible::UpdateHandler forward = nullptr;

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

QuietAccessibility::QuietAccessibility(const QObject* control, QAccessible::Event type) {
    if (quiet.empty()) {
        forward = QAccessible::installUpdateHandler(&QuietAccessibility::update);
    }
    quiet.push_back({control, type});
}

QuietAccessibility::~QuietAccessibility() {
    quiet.pop_back();
    if (quiet.empty()) {
        QAccessible::installUpdateHandler(forward);
    }
}

void QuietAccessibility::update(QAccessibleEvent* event) {
    for (const Quiet& q : quiet) {
        if (q.type == event->type() && q.control == event->object()) {
            return;
        }
    }
    // Any other event goes on as if this handler were not there: to the handler before it, or,
    // with none, to the platform's accessibility bridge.
    if (forward != nullptr) {
        forward(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&QuietAccessibility::update);
}

void announceDescription(QWidget* control, const QString& text) {
    {
        const QuietAccessibility quiet(control, QAccessible::DescriptionChanged);
        control->setAccessibleDescription(text);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(control, text);
    QAccessible::updateAccessibility(&announcement);
#else
    sendDescriptionChange(control, text);
#endif
}
