#ifdef VERTEX
void v(){}
#ifdef FRAGMENT
/* open