#include "app/core/client_entry.h"

int main(int argc, char** argv)
{
    return korvale::runClient(argc, argv);
}
