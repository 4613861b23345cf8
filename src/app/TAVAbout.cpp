#include "TAVAbout.h"

TAVAbout::TAVAbout()
{
    setName ("About TAV");
}
