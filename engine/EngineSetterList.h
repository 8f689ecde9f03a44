#pragma once

/*
    Every engine setter, in host parameter order: one row per setter family.

    SWEPT (id, Name, module, control):  setName stores the start and setNameRange the end of a SweptControl
    SINGLE (id, Name, module, control): setName stores a control without a `Range` twin
    FOLLOW (id, Name, module):          setName stores the module's follow mode (no activation check)
    CUSTOM (id, Name, module):          setName is written out in EngineSetters.cpp (it does more than store)

    `module` names the FxModuleSet member and the FxModuleId; `id` is the parameter id, so core can pair each
    setter with its parameter. The follow modes of gate, sidechain, fade, lopass, hipass and telephone have no
    engine setter: the parameter push stores them into their modules itself.
*/

#define KELVANE_ENGINE_SETTERS(SWEPT, SINGLE, FOLLOW, CUSTOM)                                                          \
    SWEPT (gateThreshold, GateThreshold, gate, threshold)                                                              \
    SWEPT (gateMix, GateMix, gate, frame.mix)                                                                          \
    SWEPT (gateAttack, GateAttack, gate, attack)                                                                       \
    SWEPT (gateRelease, GateRelease, gate, release)                                                                    \
    SWEPT (gateInput, GateInput, gate, frame.inputGain)                                                                \
    SWEPT (gateOutput, GateOutput, gate, frame.outputGain)                                                             \
    SWEPT (sidechainVol, SidechainVol, sidechain, volume)                                                              \
    SWEPT (sidechainMix, SidechainMix, sidechain, frame.mix)                                                           \
    SINGLE (sidechainShape, SidechainShape, sidechain, shape)                                                          \
    SWEPT (sidechainInput, SidechainInput, sidechain, frame.inputGain)                                                 \
    SWEPT (sidechainOutput, SidechainOutput, sidechain, frame.outputGain)                                              \
    SWEPT (fadeVol, FadeVol, fade, volume)                                                                             \
    SWEPT (fadeMix, FadeMix, fade, frame.mix)                                                                          \
    SINGLE (fadeCurve, FadeCurve, fade, curve)                                                                         \
    SWEPT (fadeInput, FadeInput, fade, frame.inputGain)                                                                \
    SWEPT (fadeOutput, FadeOutput, fade, frame.outputGain)                                                             \
    SWEPT (lopassFreq, LopassFreq, lopass, frequency)                                                                  \
    SWEPT (lopassMix, LopassMix, lopass, frame.mix)                                                                    \
    SWEPT (lopassQ, LopassQ, lopass, q)                                                                                \
    SINGLE (lopassSlope, LopassSlope, lopass, slope)                                                                   \
    SWEPT (lopassInput, LopassInput, lopass, frame.inputGain)                                                          \
    SWEPT (lopassOutput, LopassOutput, lopass, frame.outputGain)                                                       \
    SWEPT (hipassFreq, HipassFreq, hipass, frequency)                                                                  \
    SWEPT (hipassMix, HipassMix, hipass, frame.mix)                                                                    \
    SWEPT (hipassQ, HipassQ, hipass, q)                                                                                \
    SINGLE (hipassSlope, HipassSlope, hipass, slope)                                                                   \
    SWEPT (hipassInput, HipassInput, hipass, frame.inputGain)                                                          \
    SWEPT (hipassOutput, HipassOutput, hipass, frame.outputGain)                                                       \
    SWEPT (telephonePeak, TelephonePeak, telephone, peak)                                                              \
    SWEPT (telephoneMix, TelephoneMix, telephone, frame.mix)                                                           \
    SWEPT (telephoneInput, TelephoneInput, telephone, frame.inputGain)                                                 \
    SWEPT (telephoneOutput, TelephoneOutput, telephone, frame.outputGain)                                              \
    FOLLOW (saturationFollow, SaturationFollow, saturation)                                                            \
    SWEPT (saturationDrive, SaturationDrive, saturation, drive)                                                        \
    SWEPT (saturationWarmth, SaturationWarmth, saturation, warmth)                                                     \
    SWEPT (saturationMix, SaturationMix, saturation, frame.mix)                                                        \
    SWEPT (saturationInput, SaturationInput, saturation, frame.inputGain)                                              \
    SWEPT (saturationOutput, SaturationOutput, saturation, frame.outputGain)                                           \
    FOLLOW (distortionFollow, DistortionFollow, distortion)                                                            \
    SWEPT (distortionDrive, DistortionDrive, distortion, drive)                                                        \
    SWEPT (distortionTone, DistortionTone, distortion, tone)                                                           \
    SWEPT (distortionMix, DistortionMix, distortion, frame.mix)                                                        \
    SWEPT (distortionInput, DistortionInput, distortion, frame.inputGain)                                              \
    SWEPT (distortionOutput, DistortionOutput, distortion, frame.outputGain)                                           \
    FOLLOW (exciterFollow, ExciterFollow, exciter)                                                                     \
    SWEPT (exciterFreq, ExciterFreq, exciter, frequency)                                                               \
    SWEPT (exciterMix, ExciterMix, exciter, frame.mix)                                                                 \
    SWEPT (exciterAmt, ExciterAmt, exciter, amount)                                                                    \
    SWEPT (exciterInput, ExciterInput, exciter, frame.inputGain)                                                       \
    SWEPT (exciterOutput, ExciterOutput, exciter, frame.outputGain)                                                    \
    FOLLOW (bitcrusherFollow, BitcrusherFollow, bitcrusher)                                                            \
    SWEPT (bitcrusherBit, BitcrusherBit, bitcrusher, bits)                                                             \
    SWEPT (bitcrusherMix, BitcrusherMix, bitcrusher, frame.mix)                                                        \
    SWEPT (bitcrusherInput, BitcrusherInput, bitcrusher, frame.inputGain)                                              \
    SWEPT (bitcrusherOutput, BitcrusherOutput, bitcrusher, frame.outputGain)                                           \
    FOLLOW (lofiFollow, LofiFollow, lofi)                                                                              \
    SWEPT (lofiDegrade, LofiDegrade, lofi, degrade)                                                                    \
    SWEPT (lofiMix, LofiMix, lofi, frame.mix)                                                                          \
    SWEPT (lofiInput, LofiInput, lofi, frame.inputGain)                                                                \
    SWEPT (lofiOutput, LofiOutput, lofi, frame.outputGain)                                                             \
    FOLLOW (vinylFollow, VinylFollow, vinyl)                                                                           \
    SWEPT (vinylAge, VinylAge, vinyl, age)                                                                             \
    SWEPT (vinylMix, VinylMix, vinyl, frame.mix)                                                                       \
    SWEPT (vinylInput, VinylInput, vinyl, frame.inputGain)                                                             \
    SWEPT (vinylOutput, VinylOutput, vinyl, frame.outputGain)                                                          \
    FOLLOW (vibratoFollow, VibratoFollow, vibrato)                                                                     \
    SWEPT (vibratoRate, VibratoRate, vibrato, rate)                                                                    \
    SWEPT (vibratoMix, VibratoMix, vibrato, frame.mix)                                                                 \
    SWEPT (vibratoDepth, VibratoDepth, vibrato, depth)                                                                 \
    SWEPT (vibratoInput, VibratoInput, vibrato, frame.inputGain)                                                       \
    SWEPT (vibratoOutput, VibratoOutput, vibrato, frame.outputGain)                                                    \
    FOLLOW (tremoloFollow, TremoloFollow, tremolo)                                                                     \
    SWEPT (tremoloSpeed, TremoloSpeed, tremolo, speed)                                                                 \
    SWEPT (tremoloMix, TremoloMix, tremolo, frame.mix)                                                                 \
    SWEPT (tremoloDepth, TremoloDepth, tremolo, depth)                                                                 \
    SWEPT (tremoloInput, TremoloInput, tremolo, frame.inputGain)                                                       \
    SWEPT (tremoloOutput, TremoloOutput, tremolo, frame.outputGain)                                                    \
    FOLLOW (tapesimFollow, TapesimFollow, tapesim)                                                                     \
    SWEPT (tapesimWow, TapesimWow, tapesim, wow)                                                                       \
    SWEPT (tapesimMix, TapesimMix, tapesim, frame.mix)                                                                 \
    SWEPT (tapesimFlutter, TapesimFlutter, tapesim, flutter)                                                           \
    SWEPT (tapesimInput, TapesimInput, tapesim, frame.inputGain)                                                       \
    SWEPT (tapesimOutput, TapesimOutput, tapesim, frame.outputGain)                                                    \
    FOLLOW (chorusFollow, ChorusFollow, chorus)                                                                        \
    SWEPT (chorusDepth, ChorusDepth, chorus, depth)                                                                    \
    SWEPT (chorusMix, ChorusMix, chorus, frame.mix)                                                                    \
    SWEPT (chorusRate, ChorusRate, chorus, rate)                                                                       \
    SWEPT (chorusInput, ChorusInput, chorus, frame.inputGain)                                                          \
    SWEPT (chorusOutput, ChorusOutput, chorus, frame.outputGain)                                                       \
    FOLLOW (flangerFollow, FlangerFollow, flanger)                                                                     \
    SWEPT (flangerDepth, FlangerDepth, flanger, depth)                                                                 \
    SWEPT (flangerMix, FlangerMix, flanger, frame.mix)                                                                 \
    CUSTOM (flangerRate, FlangerRate, flanger)                                                                         \
    CUSTOM (flangerRateRange, FlangerRateRange, flanger)                                                               \
    SWEPT (flangerFeedback, FlangerFeedback, flanger, feedback)                                                        \
    SWEPT (flangerInput, FlangerInput, flanger, frame.inputGain)                                                       \
    SWEPT (flangerOutput, FlangerOutput, flanger, frame.outputGain)                                                    \
    FOLLOW (phaserFollow, PhaserFollow, phaser)                                                                        \
    SWEPT (phaserDepth, PhaserDepth, phaser, depth)                                                                    \
    SWEPT (phaserMix, PhaserMix, phaser, frame.mix)                                                                    \
    SWEPT (phaserRate, PhaserRate, phaser, rate)                                                                       \
    CUSTOM (phaserOrder, PhaserOrder, phaser)                                                                          \
    SWEPT (phaserInput, PhaserInput, phaser, frame.inputGain)                                                          \
    SWEPT (phaserOutput, PhaserOutput, phaser, frame.outputGain)                                                       \
    FOLLOW (deesserFollow, DeesserFollow, deesser)                                                                     \
    SWEPT (deesserFreq, DeesserFreq, deesser, frequency)                                                               \
    SWEPT (deesserMix, DeesserMix, deesser, frame.mix)                                                                 \
    SWEPT (deesserThreshold, DeesserThreshold, deesser, threshold)                                                     \
    SWEPT (deesserInput, DeesserInput, deesser, frame.inputGain)                                                       \
    SWEPT (deesserOutput, DeesserOutput, deesser, frame.outputGain)                                                    \
    FOLLOW (delayFollow, DelayFollow, delay)                                                                           \
    SWEPT (delayTime, DelayTime, delay, time)                                                                          \
    SWEPT (delayMix, DelayMix, delay, frame.mix)                                                                       \
    SWEPT (delayFeedback, DelayFeedback, delay, feedback)                                                              \
    SINGLE (delayPingPong, DelayPingPong, delay, pingPong)                                                             \
    SINGLE (delayPingPongDirection, DelayPingPongDirection, delay, pingPongDirection)                                  \
    SWEPT (delayInput, DelayInput, delay, frame.inputGain)                                                             \
    SWEPT (delayOutput, DelayOutput, delay, frame.outputGain)                                                          \
    FOLLOW (reverbFollow, ReverbFollow, reverb)                                                                        \
    SWEPT (reverbTail, ReverbTail, reverb, tail)                                                                       \
    SWEPT (reverbMix, ReverbMix, reverb, frame.mix)                                                                    \
    SWEPT (reverbPreDelay, ReverbPreDelay, reverb, preDelay)                                                           \
    SWEPT (reverbDiffuse, ReverbDiffuse, reverb, diffusion)                                                            \
    SWEPT (reverbInput, ReverbInput, reverb, frame.inputGain)                                                          \
    SWEPT (reverbOutput, ReverbOutput, reverb, frame.outputGain)                                                       \
    FOLLOW (spreadFollow, SpreadFollow, spread)                                                                        \
    SWEPT (spreadWidth, SpreadWidth, spread, width)                                                                    \
    SWEPT (spreadMix, SpreadMix, spread, frame.mix)                                                                    \
    SWEPT (spreadInput, SpreadInput, spread, frame.inputGain)                                                          \
    SWEPT (spreadOutput, SpreadOutput, spread, frame.outputGain)                                                       \
    FOLLOW (compressorFollow, CompressorFollow, compressor)                                                            \
    SWEPT (compressorThreshold, CompressorThreshold, compressor, threshold)                                            \
    SWEPT (compressorMix, CompressorMix, compressor, frame.mix)                                                        \
    SWEPT (compressorRatio, CompressorRatio, compressor, ratio)                                                        \
    SWEPT (compressorAttack, CompressorAttack, compressor, attack)                                                     \
    SWEPT (compressorRelease, CompressorRelease, compressor, release)                                                  \
    SWEPT (compressorInput, CompressorInput, compressor, frame.inputGain)                                              \
    SWEPT (compressorOutput, CompressorOutput, compressor, frame.outputGain)                                           \
    FOLLOW (limiterFollow, LimiterFollow, limiter)                                                                     \
    SWEPT (limiterThreshold, LimiterThreshold, limiter, threshold)                                                     \
    SWEPT (limiterMix, LimiterMix, limiter, frame.mix)                                                                 \
    SWEPT (limiterRelease, LimiterRelease, limiter, release)                                                           \
    SWEPT (limiterInput, LimiterInput, limiter, frame.inputGain)                                                       \
    SWEPT (limiterOutput, LimiterOutput, limiter, frame.outputGain)
