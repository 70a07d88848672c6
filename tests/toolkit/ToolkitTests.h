// Runners of the toolkit test classes; main runs them all in one application.
#pragma once

int runHelperTests(int argc, char** argv);
int runDocumentTests(int argc, char** argv);
int runViewTests(int argc, char** argv);
int runControlTests(int argc, char** argv);
int runDialogTests(int argc, char** argv);

