#include "datamodule.h"

TdmMain* dmMain = nullptr;

TdmMain::TdmMain(QObject* parent) : QObject(parent) { setObjectName("dmMain"); }

// The question database arrives with the question store; until then the session runs
// without one.
bool TdmMain::OpenConnection() { return connected_ = true; }
void TdmMain::CloseDataSets() {}
bool TdmMain::OpenPackages() { return connected_; }
bool TdmMain::OpenGroups() { return connected_; }
bool TdmMain::OpenQuestions() { return connected_; }
void TdmMain::CloseAll() { connected_ = false; }
