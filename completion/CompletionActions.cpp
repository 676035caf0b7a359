#include "completion/CompletionActions.h"

#include "platform/Actions.h"

void AddCompletionKeys(TActionRegistry& registry) {
    // The pop-up catches its key in the editor before the key table sees it.
    registry.AddKey({"Ctrl+Space", "список завершения", "editor", {}});
}
