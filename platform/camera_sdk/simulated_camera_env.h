#pragma once

#include <string>

namespace camera_sim {

// The simulated camera asked for by the environment variable
// ORVANTA_SIMULATED_CAMERA: "touptek", "uvcsam" or "scmcam", optionally
// followed by ":WIDTHxHEIGHT" for the largest resolution.
struct environment_camera
{
    std::string family; // empty when none (or an unknown one) is asked for
    int width = 0;
    int height = 0;
};

environment_camera parse_environment_camera(const char *value);
environment_camera environment_camera_from_env();

} // namespace camera_sim
