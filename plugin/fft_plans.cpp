/*
 * Chooses between FFTW's estimated plans and a process-wide measured planner, based on the
 * environment variable.
 */
#include "plugin/fft_plans.h"

#include "vecops/real_fft.h"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace plugin {

bool estimated_plans_only() {
    const char* setting = std::getenv(kFftPlansVariable);
    // The comparison is exact, so any other value, including an empty one, leaves measured
    // planning on.
    return setting != nullptr && std::strcmp(setting, kEstimatedPlansOnly) == 0;
}

std::shared_ptr<vecops::MeasuredPlanner> share_fft_planner() {
    if (estimated_plans_only()) return nullptr;
    try {
        vecops::MeasuredPlanner::Settings settings;
        settings.wisdom_file = vecops::MeasuredPlanner::default_wisdom_file();
        // The settings are moved into shared, and the returned share is what keeps the planner
        // alive for its holders.
        return vecops::MeasuredPlanner::shared(std::move(settings));
    } catch (const std::exception&) {
        // Without a planner the engines run on the estimates.
        return nullptr;
    }
}

} // namespace plugin
