#include "spelling/SpellingActions.h"

#include "platform/Actions.h"
#include "spelling/Proofreader.h"

void AddSpellingActions(TActionRegistry& registry, TProofreader& proofreader, TSpellingActions actions) {
    registry.Add({.id = "spelling.checkProject",
                  .text = "Проверить орфо&графию в проекте",
                  .keys = {"F7"},
                  .place = "edit",
                  .position = 216,
                  .help = "проверить орфографию в проекте",
                  .run = actions.checkProject});
    // Without a dictionary the switch is off and says what to install.
    const bool available = proofreader.Available();
    registry.Add({.id = "view.spelling",
                  .text = available ? std::string("Проверка орфо&графии")
                                    : "Проверка орфо&графии (" + proofreader.Problem().toStdString() + ")",
                  .place = "view",
                  .position = 112,
                  .needs = kNeedsNothing,
                  .tip = proofreader.Problem().toStdString(),
                  .checked = [&proofreader] { return proofreader.Enabled(); },
                  .set = actions.setSpelling,
                  .enabled = [available] { return available; }});
    // Off by default: an unknown name inside a sentence is no error; on,
    // it gets a quiet dotted underline of its own.
    registry.Add({.id = "view.spellingNames",
                  .text = "Проверять &имена",
                  .place = "view",
                  .position = 113,
                  .needs = kNeedsNothing,
                  .help = "подчёркивать имена, которых нет в словарях",
                  .checked = [&proofreader] { return proofreader.CheckNames(); },
                  .set = [&proofreader](bool on) { proofreader.SetCheckNames(on); },
                  .enabled = [&proofreader] { return proofreader.Available() && proofreader.Enabled(); }});
}
