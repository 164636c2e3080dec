/*
 * Derives the window caption from the executable's name, shows failure messages in a plain-text
 * critical box or hands them to a test's shower, and writes a failure's reason as a warning.
 */
#include "errordisplay.h"

#include "errortext.h"
#include "plaintext.h"

#include <QMessageBox>

namespace qirt::window {

QString ErrorDisplay::applicationTitle(const QString& fileName) {
    QString name = fileName.section(QLatin1Char('/'), -1);
    // A name with no dot is kept whole; a name that begins with a dot, as ".qirt", truncates to
    // empty.
    name.truncate(name.indexOf(QLatin1Char('.')) < 0 ? name.size()
                                                     : name.indexOf(QLatin1Char('.')));
    if (name.size() > 1) {
        name = name.left(1) + name.mid(1).toLower();
    }
    return name;
}

ErrorDisplay::ErrorDisplay(QString caption) : caption_(std::move(caption)) {}

void ErrorDisplay::show(std::string_view message) const {
    const std::string text = errorBoxText(message);
    const QString shown = shownAsText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), TextPlace::InSentence);
    // With a shower set, no box is ever built, so tests run without a modal loop.
    if (shower_) {
        shower_(caption_, shown);
        return;
    }
    box(caption_, shown)->exec();
}

std::unique_ptr<QMessageBox> ErrorDisplay::box(const QString& caption, const QString& text) {
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Critical, caption, QString(), QMessageBox::Ok);
    // A message box guesses rich text from anything that looks like markup; a file name may.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void logReason(const qirt::Failure& failure) {
    // An empty reason writes nothing.
    if (!failure.reason().empty()) {
        qWarning("%s: %s", failure.message().c_str(), failure.reason().c_str());
    }
}

} // namespace qirt::window
