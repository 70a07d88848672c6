// The test classes of the download-dialog program; main runs them in turn.
#pragma once

int runFeederTests(int argc, char** argv);
int runDownloadDialogTests(int argc, char** argv);
