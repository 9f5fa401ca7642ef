// The effect's sizes, formats and names that its neighbours (the editor, the tools) share.
#pragma once

#include "platform/notice_queue.h"

namespace plugin {
constexpr int kNumPrograms = 48;
constexpr int kMaxFrames = 16384; // frames per work buffer
constexpr int kNumVstChannels = 2;
constexpr int kNumIrChannels = 4;
constexpr int kDisplayPoints = 565;
constexpr int kNumBands = 5;
constexpr int kVendorVersion = 1300;
constexpr int kChannelFormatMonoMono = 0;
constexpr int kChannelFormatMonoStereo = 1;
constexpr int kChannelFormatStereo = 2;
using platform::kCaption;
constexpr const char* kFactoryFolder = "Audio/Impulse Responses/Pallisandrex/Quorvellane Vesk/Factory/";
constexpr const char* kFactoryBank = "Quorvellane_Vesk_Initial_presets.fxb";
} // namespace plugin
