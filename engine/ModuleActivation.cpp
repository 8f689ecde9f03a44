#include "StutterEngine.h"

bool StutterEngine::isModuleAtDefault (FxModuleId id) const noexcept
{
    const auto index = static_cast<size_t> (id);
    const auto& watched = binding.watched[index];
    for (int w = 0; w < binding.watchedCount[index]; ++w)
    {
        const auto* parameter = watched[(size_t)w];
        if (parameter == nullptr || std::abs (parameter->getValue() - parameter->getDefaultValue()) >= 0.001f)
            return false;
    }
    return true;
}

bool StutterEngine::isMessageThread() const noexcept
{
    // Compared with the id the message thread left here: asking JUCE would take a lock on the audio thread.
    const auto id = messageThreadId.load (std::memory_order_relaxed);
    return id != nullptr && id == juce::Thread::getCurrentThreadId();
}

void StutterEngine::updateModuleActivation (FxModuleId id)
{
    if (isModuleActive (id) || isModuleAtDefault (id))
        return;
    activateModule (id);
}

void StutterEngine::activateModule (FxModuleId id)
{
    if (!isMessageThread())
    {
        // Preparing may allocate, and this may be the audio thread: leave it to the message thread.
        pendingActivations.fetch_or (bit (id), std::memory_order_release);
        return;
    }

    std::lock_guard<std::mutex> lock (modulePreparationLock);
    if (isModuleActive (id) || !prepared || blockSize <= 0)
        return;
    prepareModule (id, moduleSpec());
    activityMask.fetch_or (bit (id), std::memory_order_release);
}

void StutterEngine::activatePendingModules()
{
    messageThreadId.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    const std::uint32_t pending = pendingActivations.exchange (0, std::memory_order_acquire);
    for (int index = 0; index < numFxModules; ++index)
        if ((pending & bit (static_cast<FxModuleId> (index))) != 0)
            activateModule (static_cast<FxModuleId> (index));
}
