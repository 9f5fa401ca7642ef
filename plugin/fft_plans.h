// Which FFT plans the plug-in runs. By default the process's shared planner measures plans
// once per machine and keeps them in the wisdom cache; the engines take them with their next
// IR. QV_FFT_PLANS=estimated in the environment keeps FFTW's estimated plans and starts no
// planner (tests and CI, where planning in every process would cost seconds each).
#pragma once

#include <memory>

namespace vecops {
class MeasuredPlanner;
} // namespace vecops

namespace plugin {

// The environment variable and its one value that changes anything.
inline constexpr const char* kFftPlansVariable = "QV_FFT_PLANS";
inline constexpr const char* kEstimatedPlansOnly = "estimated";

// true when QV_FFT_PLANS=estimated. [any thread]
bool estimated_plans_only();

// A share of the process's planner (started by the first share), or nullptr with estimated
// plans only or when it cannot be made. Never throws. [any thread but audio]
std::shared_ptr<vecops::MeasuredPlanner> share_fft_planner();

} // namespace plugin
