#pragma once
// The completion pop-up's keys, for the key list.

class TActionRegistry;

void AddCompletionKeys(TActionRegistry& registry);
