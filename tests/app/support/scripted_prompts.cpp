// ScriptedPrompts is header-only; this unit keeps the support folder's pairing.
#include "support/scripted_prompts.h"
