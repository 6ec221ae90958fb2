// Several host threads move the bands' mute and solo switches at once through setParameter, as a
// host that plays automation on one thread while its control surface and its GUI write on others.
#include "BareHost.h"

#include <iostream>
#include <random>
#include <thread>

namespace barehost
{
int switchStorm (const Library& library, const Options& options)
{
    const int numThreads = (int) options.number ("--threads", 4);
    const int calls = (int) options.number ("--calls", 5000);

    auto* effect = library.create();
    if (effect == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }
    std::vector<int> mutes, solos;
    for (const auto* band : { "LowBand", "MidBand", "HighBand" })
    {
        mutes.push_back (findParameter (effect, std::string (band) + " Mute"));
        solos.push_back (findParameter (effect, std::string (band) + " Solo"));
        if (mutes.back() < 0 || solos.back() < 0)
        {
            std::cerr << "no mute or solo switch of the " << band << " band\n";
            return 1;
        }
    }

    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t] {
            becomeHostThread();
            std::mt19937 random ((unsigned) t + 1);
            for (int n = 0; n < calls; ++n)
            {
                const auto band = random() % 3;
                const auto index = random() % 2 == 0 ? mutes[band] : solos[band];
                effect->setParameter (effect, index, random() % 2 == 0 ? 1.0f : 0.0f);
            }
        });
    for (auto& thread : threads)
        thread.join();

    int soloed = 0, soloedAndMuted = 0;
    for (size_t band = 0; band < 3; ++band)
    {
        const bool solo = effect->getParameter (effect, solos[band]) > 0.5f;
        const bool mute = effect->getParameter (effect, mutes[band]) > 0.5f;
        soloed += solo ? 1 : 0;
        soloedAndMuted += solo && mute ? 1 : 0;
    }
    // One thread after the storm: a solo still mutes the other bands.
    effect->setParameter (effect, solos[1], 0.0f);
    effect->setParameter (effect, solos[1], 1.0f);
    const bool ruleHolds = effect->getParameter (effect, mutes[0]) > 0.5f && effect->getParameter (effect, mutes[2]) > 0.5f
                        && effect->getParameter (effect, mutes[1]) < 0.5f;

    std::cout << "switch calls " << numThreads * calls << " on " << numThreads << " threads, bands soloed " << soloed
              << ", soloed and muted " << soloedAndMuted << ", solo afterwards mutes the others: "
              << (ruleHolds ? "yes" : "no") << "\n";
    close (effect);
    return 0;
}
} // namespace barehost
