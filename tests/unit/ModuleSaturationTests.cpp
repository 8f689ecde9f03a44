#include "SaturationModule.h"

#include "ExactnessFrame.h"
#include "ModuleBlockRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

TEST (SaturationShaper, RunsAPairOfChannelsExactlyAsEachChannelAlone)
{
    // Tones up to four times full scale, so the curve's look-ups reach both ends of the table, at drives across the
    // table's points and its ends.
    const auto input = steppedTones (2, 6000, 4.0f);
    for (const float drive : {0.0f, 0.37f, 1.0f})
    {
        SaturationShaper pair, single;
        pair.initialise();
        single.initialise();
        pair.drive = single.drive = drive;
        const float scale = SaturationShaper::driveScale (drive);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            float left = input.getSample (0, i), right = input.getSample (1, i);
            pair.processPair (left, right, scale);
            ASSERT_EQ (left, single.process (0, input.getSample (0, i), scale)) << drive << ", sample " << i;
            ASSERT_EQ (right, single.process (1, input.getSample (1, i), scale)) << drive << ", sample " << i;
        }
    }
}

TEST (SaturationModule, EveryBlockLayoutGivesWhatProcessSampleGives)
{
    // Stereo blocks share the frame's values between the channels and run the shapers side by side; a block of
    // channel 0 or 1 alone goes sample by sample. Every layout must give processSample's output to the bit and
    // leave the other channel alone.
    struct Layout
    {
        int firstChannel, numChannels;
    };
    const int length = 3000;
    const auto input = steppedTones (2, 4 * length, 1.0f);
    for (const auto& layout : {Layout{0, 2}, Layout{0, 1}, Layout{1, 2}})
    {
        SaturationModule viaBlocks, perSample;
        for (auto* module : {&viaBlocks, &perSample})
        {
            sweepFrameForExactness (module->frame);
            module->drive.setStart (0.0f);
            module->drive.setEnd (100.0f);
            module->warmth.setStart (100.0f);
            module->warmth.setEnd (0.0f);
            module->prepare ({48000.0, 512, 2});
        }
        auto audio = input;
        std::vector<int> position (512), lengths (512, length);
        for (int start = 0; start < audio.getNumSamples(); start += 512)
        {
            const int n = std::min (512, audio.getNumSamples() - start);
            for (int i = 0; i < n; ++i)
                position[(size_t)i] = (start + i) % length;
            std::array<float*, 2> channels{audio.getWritePointer (0, start), audio.getWritePointer (1, start)};
            ChainBlock block;
            block.channels = channels.data();
            block.firstChannel = layout.firstChannel;
            block.numChannels = layout.numChannels;
            block.numSamples = n;
            block.stutterPos = block.refreshPos = position.data();
            block.stutterLength = block.refreshLength = lengths.data();
            viaBlocks.processBlock (block);
        }
        // A channel outside the block keeps its input.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
            {
                const int pos = i % length;
                const bool inBlock = c >= layout.firstChannel && c < layout.numChannels;
                ASSERT_EQ (audio.getSample (c, i),
                           inBlock ? perSample.processSample (input.getSample (c, i), c, pos, length, pos, length)
                                   : input.getSample (c, i))
                    << "channels " << layout.firstChannel << ".." << layout.numChannels - 1 << ", channel " << c
                    << ", sample " << i;
            }
    }
}
