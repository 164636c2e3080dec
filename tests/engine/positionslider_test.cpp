/*
 * Tests PositionSlider through a Recorder observer that logs each notification as a string, so a
 * test can compare the whole sequence in one check. The fixture points the recorder at the slider
 * it watches, and startAt sets a range and a position before clearing the log, so each test sees
 * only its own step's events. The cases check that positions are clamped into 0..max, that setting
 * the same position again is silent, that a negative maximum is ignored, and that user moves
 * notify even when nothing changes.
 */
#include "positionslider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qirt::PositionSlider;

// Records every notification, with the state the slider had at that moment.
class Recorder : public PositionSlider::Observer {
public:
    void rangeChanged(int max) override { events.push_back("range " + std::to_string(max)); }
    void thumbMoved(int position) override {
        events.push_back("thumb " + std::to_string(position));
    }
    void changed(bool byUser) override {
        // Position and max are read at the moment of the call, so an entry such as "changed 3/3"
        // shows the state the observer saw, including a maximum that was already lowered.
        events.push_back((byUser ? "moved " : "changed ") + std::to_string(slider->position()) +
                         "/" + std::to_string(slider->max()));
    }

    // Set by the fixture constructor before any slider call, since changed dereferences it.
    const PositionSlider* slider = nullptr;
    std::vector<std::string> events;
};

class Slider : public testing::Test {
protected:
    Slider() { recorder.slider = &slider; }

    void startAt(int max, int position) {
        slider.setMaximum(max);
        slider.setPosition(position);
        // Clears the range, thumb and changed entries from the setup so they are not mistaken for
        // the step under test.
        recorder.events.clear();
    }

    Recorder recorder;
    // Declared after recorder so the recorder exists before the slider takes a reference to it.
    PositionSlider slider{recorder};
};

TEST_F(Slider, StartsAtZeroToZero) {
    EXPECT_EQ(slider.max(), 0);
    EXPECT_EQ(slider.position(), 0);
}

struct SetCase {
    const char* name;
    // 64-bit so the Huge case can pass 2^40, which is past int range and must still clamp to 10.
    std::int64_t p;
    int position;
    std::vector<std::string> events;
};

class SetPosition : public Slider, public testing::WithParamInterface<SetCase> {};

TEST_P(SetPosition, ClampsAndNotifiesOnlyOnAChange) {
    startAt(10, 4);
    slider.setPosition(GetParam().p);
    EXPECT_EQ(slider.position(), GetParam().position);
    EXPECT_EQ(recorder.events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetPosition,
    testing::Values(SetCase{"Inside", 7, 7, {"thumb 7", "changed 7/10"}},
                    SetCase{"BelowZero", -5, 0, {"thumb 0", "changed 0/10"}},
                    SetCase{"PastMax", 13, 10, {"thumb 10", "changed 10/10"}},
                    SetCase{"Unchanged", 4, 4, {}},
                    SetCase{"Huge", std::int64_t{1} << 40, 10, {"thumb 10", "changed 10/10"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Slider, NegativeMaximumChangesNothing) {
    startAt(10, 4);
    slider.setMaximum(-1);
    EXPECT_EQ(slider.max(), 10);
    EXPECT_EQ(slider.position(), 4);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(Slider, MaximumBelowPositionClampsWithOneNotificationUnderTheNewMax) {
    startAt(10, 8);
    slider.setMaximum(3);
    // The range entry comes first, then thumb and changed already report the new max of 3.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"range 3", "thumb 3", "changed 3/3"}));
}

TEST_F(Slider, MaximumAbovePositionDoesNotNotify) {
    startAt(10, 8);
    slider.setMaximum(20);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"range 20"});
}

TEST_F(Slider, UserMovementNotifiesEvenWithoutAChange) {
    startAt(10, 4);
    slider.userMoved(4);
    slider.userMoved(6);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"moved 4/10", "moved 6/10"}));
}

} // namespace
