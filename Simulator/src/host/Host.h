#pragma once
// The stand-in script extender: the load interface handed to SFSEPlugin_Load, the interfaces it
// answers queries with, and the messaging that delivers the host's messages to the plugin.

#include "Scenario.h"

namespace Sim::Host {

void Configure(const Scenario& scenario);
const void* LoadInterface();
// Sends the scenario's host messages (type 0 first by default) to the listeners for "SFSE".
void DispatchMessages();
int ListenerCount();

} // namespace Sim::Host
