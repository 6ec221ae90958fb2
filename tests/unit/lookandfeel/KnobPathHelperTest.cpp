/*
 * Checks the corner-bracket outlines that a default-built KnobPathHelper holds. Each path is split
 * into its sub-paths as point lists, and these are matched exactly against four L-shaped brackets
 * in a 100 x 100 box.
 */
#include "lookandfeel/KnobPathHelper.h"

#include <gtest/gtest.h>

namespace
{
// The sub-paths of an outline as lists of points, in order.
std::vector<std::vector<juce::Point<float>>> bracketsOf (const juce::Path& path)
{
    std::vector<std::vector<juce::Point<float>>> brackets;

    // Each startNewSubPath opens a new bracket and each lineTo extends the last one; any curve or
    // closeSubPath element fails the test.
    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            brackets.push_back ({ { it.x1, it.y1 } });
        else if (it.elementType == juce::Path::Iterator::lineTo)
            brackets.back().push_back ({ it.x1, it.y1 });
        else
            ADD_FAILURE() << "brackets are open polylines";
    }
    return brackets;
}
} // namespace

TEST (KnobPathHelper, FourCornerBracketsInAHundredBox)
{
    using Bracket = std::vector<juce::Point<float>>;
    const KnobPathHelper helper;

    // v is the length of each bracket's vertical leg and h of its horizontal one, listed top-left,
    // bottom-left, top-right, bottom-right; corners (10, 15) gives a first bracket of (0, 10), (0,
    // 0), (15, 0).
    const auto corners = [] (float v, float h)
    {
        return std::vector<Bracket> {
            { { 0, v }, { 0, 0 }, { h, 0 } },
            { { 0, 100 - v }, { 0, 100 }, { h, 100 } },
            { { 100, v }, { 100, 0 }, { 100 - h, 0 } },
            { { 100, 100 - v }, { 100, 100 }, { 100 - h, 100 } },
        };
    };

    EXPECT_EQ (bracketsOf (helper.knobBrackets), corners (10, 10));
    EXPECT_EQ (bracketsOf (helper.modKnobBrackets), corners (20, 20));
    EXPECT_TRUE (helper.unusedBrackets.isEmpty());
    EXPECT_EQ (bracketsOf (helper.faderBrackets), corners (10, 15));

    for (const auto* path : { &helper.knobBrackets, &helper.modKnobBrackets, &helper.faderBrackets })
        EXPECT_EQ (path->getBounds(), juce::Rectangle<float> (0, 0, 100, 100));
}
