int before; /* a comment
   that goes on over <three> lines
   and ends */ int after;
/*/ still open
*/ x = a/*b*/c;
