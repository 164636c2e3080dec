/*
 * Each test drives a Session directly, with no widget: a FakeView records what the session shows,
 * and an ErrorDisplay collects each box's text into boxes_. init builds a fresh view, box list and
 * session before every test, and cleanup ends the session and requires that no box appeared. Tests
 * open files with openNow, then send wheel notches and finds while a read or an index is still
 * running. They wait through settled() until loading ends, then check the titles in the order they
 * were shown.
 */
#include "errordisplay.h"
#include "fakewindow.h"
#include "linelist.h"
#include "session.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <vector>

using qirt::window::ErrorDisplay;
using qirt::window::Session;

namespace {

// The window as the session sees it: what it shows, recorded, and controls the test sets.
class FakeView : public Session::View {
public:
    void setTitle(const qirt::Title& t) override { shown.setTitle(t); }
    void setLabelP(std::string_view text) override { shown.setLabelP(text); }
    void setTrackBarPMax(int max) override { shown.setTrackBarPMax(max); }
    void setTrackBarPPosition(int position) override { shown.setTrackBarPPosition(position); }
    void setSpeedControlsVisible(bool visible) override { shown.setSpeedControlsVisible(visible); }
    void setLabelT(std::string_view text) override { shown.setLabelT(text); }
    bool setTimerInterval(std::uint32_t ms) override { return shown.setTimerInterval(ms); }
    void linesGoing() noexcept override {}
    // The slider position comes from the test-settable field; speed and the timer's check state
    // are fixed at 0 and false.
    int trackBarPPosition() const override { return position; }
    int speed() const override { return 0; }
    bool timerChecked() const override { return false; }

    // The titles shown, in order, each once where it was shown twice in a row.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const std::string& call : shown.calls) {
            // Keeps only calls starting with "title " and strips those 6 characters, skipping a
            // repeat of the last kept one: "title a", "title a", "title b", "title a" give a, b,
            // a.
            if (call.starts_with("title ") && (out.empty() || out.back() != call.substr(6))) {
                out.push_back(call.substr(6));
            }
        }
        return out;
    }

    FakeWindow shown;
    int position = 0;
};

// One wheel notch; a negative delta is the direction these tests call toward the reader.
constexpr int kNotch = 120;

} // namespace

// The session without a widget: drops, the gate, finds and the jobs, as the window hands them
// on.
class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void whatComesDuringAReadAsideFollowsItInItsOrder();
    void busyComesWithAReadAsideAndGoesWithItsEnd();
    void aDropRightAfterAFindEndsTheFindUnheard();
    void aFindWhileTheIndexGrowsWaitsForItsEnd();
    void theWheelWithoutLinesIsLeftToOthers();

private:
    // Writes the bytes into the temporary directory and returns the path; a failed open or a short
    // write stops the whole run with qFatal.
    std::string file(const QString& name, const QByteArray& bytes) const;
    // Over the size read aside, in UTF-16 with its mark: converted, read whole on the job.
    // Lines "行 0", "行 1"…
    std::string convertedBigFile() const;
    // Polls for up to 60 s while processing events; on timeout it warns with the number of titles
    // seen so far and returns false.
    bool settled() const;

    QTemporaryDir dir_;
    FakeView view_;
    ErrorDisplay errors_{QStringLiteral("qirt")};
    std::vector<QString> boxes_;
    std::unique_ptr<Session> session_;
};

void SessionTest::init() {
    // The view and box list are reset before the session is built, so every test starts with no
    // recorded calls and no boxes.
    view_ = FakeView();
    boxes_.clear();
    // Boxes are captured instead of shown, so cleanup can require that none appeared.
    errors_.setShower([this](const QString&, const QString& text) { boxes_.push_back(text); });
    session_ = std::make_unique<Session>(view_, errors_);
}

void SessionTest::cleanup() {
    // The session ends before the check, so a box shown while it is being destroyed also fails the
    // test.
    session_.reset();
    QCOMPARE(boxes_, std::vector<QString>());
}

std::string SessionTest::file(const QString& name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path.toStdString();
}

std::string SessionTest::convertedBigFile() const {
    QString text;
    // text.size() counts UTF-16 units, each 2 bytes, so the loop stops once the encoded text
    // reaches kIndexAsideFrom bytes.
    for (int i = 0; text.size() * 2 < static_cast<qsizetype>(qirt::LineList::kIndexAsideFrom);
         ++i) {
        text += QStringLiteral("行 %1\r\n").arg(i);
    }
    return file(QStringLiteral("wide.txt"),
                QByteArray("\xff\xfe") +
                    QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

bool SessionTest::settled() const {
    if (QTest::qWaitFor([this] { return !session_->loading(); }, 60'000)) {
        return true;
    }
    qWarning("still loading after a minute; titles shown: %zu", view_.titles().size());
    return false;
}

void SessionTest::whatComesDuringAReadAsideFollowsItInItsOrder() {
    // The small file is shown first, so "small" is on screen before the big read starts.
    session_->openNow({file(QStringLiteral("small.txt"), "small\n")});
    session_->openNow({convertedBigFile()});
    QVERIFY(session_->loading());
    // A notch toward the reader, then a find: both wait for the lines being read.
    QVERIFY(session_->wheel(-kNotch));
    session_->find(QStringLiteral("行 5"), qirt::Direction::forward);
    // While the read runs, neither the notch nor the find has acted yet.
    QCOMPARE(view_.titles(), std::vector<std::string>{"small"});
    QVERIFY(settled());
    QTRY_VERIFY_WITH_TIMEOUT(!session_->busy(), 60'000);
    QCOMPARE(view_.titles(), (std::vector<std::string>{"small", "行 0", "行 1", "行 5"}));
}

void SessionTest::busyComesWithAReadAsideAndGoesWithItsEnd() {
    QSignalSpy busy(session_.get(), &Session::busyChanged);
    session_->openNow({convertedBigFile()});
    // busyChanged(true) is already emitted when openNow returns.
    QCOMPARE(busy.count(), 1);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QVERIFY(settled());
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
}

void SessionTest::aDropRightAfterAFindEndsTheFindUnheard() {
    QSignalSpy status(session_.get(), &Session::findStatus);
    session_->openNow({file(QStringLiteral("a.txt"), "one\ntwo\n")});
    session_->find(QStringLiteral("absent"), qirt::Direction::forward);
    // Before the find's report is taken: the drop replaces the lines it reads.
    session_->openNow({file(QStringLiteral("b.txt"), "other\n")});
    QVERIFY(!session_->busy());
    // Lets any queued report from the first find arrive; each findStatus emitted must carry empty
    // text.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(view_.titles().back(), "other");
    for (const QList<QVariant>& said : status) {
        QVERIFY2(said.at(0).toString().isEmpty(), qPrintable(said.at(0).toString()));
    }
}

void SessionTest::aFindWhileTheIndexGrowsWaitsForItsEnd() {
    QByteArray text;
    // Plain bytes, at least twice kIndexAsideFrom, so the index is still growing when openNow
    // returns; "the end" is the last line.
    for (int i = 0; text.size() < static_cast<qsizetype>(qirt::LineList::kIndexAsideFrom) * 2;
         ++i) {
        text += "line " + QByteArray::number(i) + "\n";
    }
    text += "the end\n";
    session_->openNow({file(QStringLiteral("big.txt"), text)});
    QVERIFY(session_->reader().indexing());
    session_->find(QStringLiteral("the end"), qirt::Direction::forward);
    // The find reaches the last line only after the index is complete.
    QTRY_COMPARE_WITH_TIMEOUT(view_.titles().back(), "the end", 60'000);
    QVERIFY(!session_->reader().indexing());
}

void SessionTest::theWheelWithoutLinesIsLeftToOthers() {
    // With no file open, wheel returns false, so the event goes on to other handlers.
    QVERIFY(!session_->wheel(-kNotch));
}

QTEST_GUILESS_MAIN(SessionTest)
#include "session_test.moc"
