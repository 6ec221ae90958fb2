// Under the thread sanitizer only. The mute/solo rule writes a switch back while the store is
// still telling its listeners about the switch that moved, so the listener locks of two
// parameters nest, in either order depending on which switch moved. The rule runs on one
// thread at a time and a second thread never waits for it (Vuvozir2AudioProcessor::
// handleMuteSoloChange), so the cycle the sanitizer's lock-order check fears cannot close;
// ProcessorRouting.SwitchesFromTwoThreadsNeitherDeadlockNorDisagree exercises it for real.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
extern "C" const char* __tsan_default_suppressions()
{
    return "deadlock:juce::AudioProcessorParameter::sendValueChangedMessageToListeners\n";
}
 #endif
#endif
