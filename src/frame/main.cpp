#include "frame/ui/ProgramEntry.h"

int main(int argc, char** argv)
{
    return qs::ProgramEntry(argc, argv);
}
