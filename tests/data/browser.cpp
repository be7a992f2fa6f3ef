/* A page must show this text exactly: <b>bold?</b> & </pre> too */
const char* html = "<script>document.title = 'SCRIPT RAN';</script>";
char lt = '<', gt = '>', amp = '&';
if (a<b && c>d) x = p->q; // </span></pre><script>document.title='SCRIPT RAN'</script>
std::string s = "été — naïve";
	tabs	and   spaces  stay
