// The setup run: asked for with the word SETUP among the arguments, it puts
// four questions at the console and writes a new VANTREL.CNF in the GTPATH
// directory, then ends the run.
#include "app/setup_dialogue.h"

#include <string>

#include "app/configuration.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/error_screen.h"
#include "platform/program_end.h"
#include "platform/text_file.h"
#include "support/text.h"

namespace vantrel {

namespace {

bool SetupRequested() {
  for (const std::string& argument : CommandLineArguments()) {
    if (UpperCase(argument) == "SETUP") return true;
  }
  return false;
}

void WriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\n");
}

// The questions, in the order the sysop is asked; each answer goes straight
// into its field, which keeps as much of it as it holds.
void AskQuestions(Settings& settings) {
  WriteLine("Vantrel Simple Setup");
  WriteLine("~~~~~~~~~~~~~~~~~~~~");
  ConsoleWrite("What drive letter do you use for mail? (letter only no colon) ");
  settings.mailDrive = ConsoleReadLine();
  WriteLine("");
  WriteLine("What is the file called that contains the ROUTING INSTRUCTIONS section of your");
  ConsoleWrite("ROUTING.BBS file? ");
  settings.routingFileName = ConsoleReadLine();
  WriteLine("");
  ConsoleWrite("At what day limit do you want an echo to be shown as a problem? ");
  settings.dayLimit = ConsoleReadLine();
  WriteLine("");
  ConsoleWrite("For use with GT15.xx or GT16.xx? (answer \"15\" or \"16\") ");
  settings.hostVersion = ConsoleReadLine();
  WriteLine("");
  WriteLine("Thankyou for using Vantrel");
}

// The file's lines come in another order than the questions; the version is
// kept as typed so that a normal run compares exactly what was answered.
void WriteSettingsFile(const Settings& settings) {
  TextWriter cnf = TextWriter::Create(settings.gtPath + "\\VANTREL.CNF");
  cnf.WriteLine("OD=" + UpperCase(settings.dayLimit));
  cnf.WriteLine("RF=" + UpperCase(settings.routingFileName));
  cnf.WriteLine("MD=" + UpperCase(settings.mailDrive));
  cnf.WriteLine("VE=" + settings.hostVersion);
  cnf.Close();
}

}  // namespace

void CheckSetupRequest(Settings& settings) {
  settings.gtPath = EnvironmentValue("GTPATH");
  if (!SetupRequested()) return;

  // Without GTPATH the file would land where no normal run looks for it, so
  // say so before asking anything.
  if (settings.gtPath.empty()) FatalError(kGtPathMissing);

  AskQuestions(settings);
  WriteSettingsFile(settings);
  EndNormally();
}

}  // namespace vantrel
