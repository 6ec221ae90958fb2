// The framework's parameter store as the plug-in compiles it: its lookups by ID when parameters are
// added and when a tree is handed to it take shortcuts, and must land where the framework's did.
#include "engine/KwAudioProcBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// In the order they are added: runs that also follow each other in the IDs' order (knob1 to knob3)
// and IDs that come before or after all of them.
const std::vector<juce::String> ids { "unit_knob1", "unit_knob2", "unit_knob3", "a_first", "zz_last", "unit_knob4" };
constexpr float defaultValue = 0.5f;

struct Store
{
    // A processor that is never hosted: the store only adds its parameters to it.
    KwAudioProcBase processor;
    juce::AudioProcessorValueTreeState store { processor, nullptr };

    Store()
    {
        for (const auto& id : ids)
            store.createAndAddParameter (std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (0.0f, 10.0f), defaultValue));
    }
};

juce::ValueTree child (const juce::String& id, float value)
{
    return juce::ValueTree ("PARAM", { { "id", id }, { "value", value } });
}

float valueOf (int index) { return 1.0f + (float) index; }

struct TreeCase
{
    const char* name;
    // Indices into ids, in the tree's order; -1 is a child whose ID no parameter has.
    std::vector<int> children;
};
} // namespace

TEST (ParameterStore, AParameterWhoseIdIsTakenIsRefusedAndTheFirstStays)
{
    Store s;
    for (const auto& id : ids)
    {
        auto again = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, "again",
                                                                  juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);
        EXPECT_EQ (s.store.createAndAddParameter (std::move (again)), nullptr) << id;
        ASSERT_NE (s.store.getParameter (id), nullptr) << id;
        EXPECT_EQ (s.store.getParameter (id)->getName (100), id);
    }
    EXPECT_EQ (s.processor.getParameters().size(), (int) ids.size());
}

TEST (ParameterStore, EachChildOfAHandedTreeReachesTheParameterOfItsId)
{
    const TreeCase cases[] {
        { "the order the parameters were added in", { 0, 1, 2, 3, 4, 5 } },
        { "the reverse order", { 5, 4, 3, 2, 1, 0 } },
        { "the IDs' own order", { 3, 0, 1, 2, 5, 4 } },
        { "an unknown ID inside a run", { 0, -1, 1, 2, 3, 4, 5 } },
        { "a parameter without a child", { 0, 2, 3, 4, 5 } },
        { "a run broken by another parameter", { 0, 3, 1, 4, 2, 5 } },
    };

    for (const auto& c : cases)
    {
        Store s;
        juce::ValueTree root ("STATE");
        for (size_t k = 0; k < c.children.size(); ++k)
        {
            const int index = c.children[k];
            root.appendChild (child (index >= 0 ? ids[(size_t) index] : juce::String ("unit_knob9"), valueOf ((int) k)),
                              nullptr);
        }
        s.store.state = root;

        for (size_t i = 0; i < ids.size(); ++i)
        {
            const auto& id = ids[i];
            float expected = defaultValue;
            for (size_t k = 0; k < c.children.size(); ++k)
                if (c.children[k] == (int) i)
                    expected = valueOf ((int) k);
            EXPECT_FLOAT_EQ (s.store.getRawParameterValue (id)->load(), expected) << c.name << ": " << id;

            // The parameter's value in the tree is its own child's: a parameter without one got one.
            auto value = s.store.getParameterAsValue (id);
            EXPECT_FLOAT_EQ ((float) value.getValue(), expected) << c.name << ": " << id;
            value = 9.0f;
            EXPECT_FLOAT_EQ ((float) s.store.state.getChildWithProperty ("id", id).getProperty ("value"), 9.0f)
                << c.name << ": " << id;
        }
    }
}
