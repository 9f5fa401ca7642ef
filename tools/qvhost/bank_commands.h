// qvhost's bank files: an FXB bank handed to the plug-in as its bank chunk (as a host's "load
// bank" does), and the plug-in's bank chunk saved as an FXB bank.
#pragma once

#include "tools/qvhost/hosted_plugin.h"

#include <string>

namespace qvhost {

// Reads an FXB bank file (142,816 or 142,818 bytes) and hands its 48 records to the plug-in
// as its bank chunk. Throws std::runtime_error when the file is not a bank or the plug-in
// refuses it.
void load_fxb(HostedPlugin& plugin, const std::string& path);

// Writes the plug-in's bank chunk behind a bank header naming the current program. Throws
// std::runtime_error when the chunk is not a bank or the file cannot be written.
void save_fxb(HostedPlugin& plugin, const std::string& path);

} // namespace qvhost
