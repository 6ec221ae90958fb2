#pragma once

#include "engine/VuVOZIR2_MainEngine.h"
#include "params/VuVOZIR2_ParamProfile.h"

#include <memory>

namespace orvik_test
{
// The sixteen modulation-slot records the processor would own, with their IDs.
inline std::unique_ptr<VuVOZIR2_MainEngine::ModDepRecords> makeModDepRecords()
{
    auto records = std::make_unique<VuVOZIR2_MainEngine::ModDepRecords>();
    for (int band = 0; band < 3; ++band)
        for (int unit = 0; unit < 5; ++unit)
            (*records)[(size_t) (band * 5 + unit)].createParamMap (band, unit);
    records->back().createParamMap (3, 0);
    return records;
}

// Applies every parameter default the way the processor's store does when it is built.
inline void applyDefaults (VuVOZIR2_MainEngine& engine, VuVOZIR2_MainEngine::ModDepRecords* records = nullptr)
{
    VuVOZIR2_ParamProfile profile;
    profile.makeMyParamProfiles();
    for (int i = 0; i < profile.paramIds.size(); ++i)
    {
        const auto& id = profile.paramIds[i];
        const float value = profile.paramDefaults[i];
        bool taken = false;
        if (records != nullptr)
            for (auto& record : *records)
                if (! taken)
                    taken = record.isContain (id, value);
        if (! taken)
            engine.parameterChanged (id, value);
    }
}

// A main engine with its records, without displays.
struct EngineRig
{
    EngineRig()
        : records (makeModDepRecords()),
          engine (std::make_unique<VuVOZIR2_MainEngine> (*records))
    {
        applyDefaults (*engine, records.get());
    }

    std::unique_ptr<VuVOZIR2_MainEngine::ModDepRecords> records;
    std::unique_ptr<VuVOZIR2_MainEngine> engine;
};
} // namespace orvik_test
